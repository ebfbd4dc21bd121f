/*
 * Supplies the default behaviour of a string list on top of the few operations a subclass must
 * provide. Adding, replacing and swapping are built from Insert, Delete, Get and the tag
 * accessors, and the bulk operations run inside a nested update bracket that is closed even when
 * an item throws.
 */
#include "grid/strings.h"

#include <string>

#include "grid/text.h"

namespace velmora {

void TStrings::Put(int32_t index, std::string_view s) {
    // The tag is read first because deleting the entry discards it.
    const TObject obj = GetObject(index);
    Delete(index);
    Insert(index, s);
    PutObject(index, obj);
}

TObject TStrings::GetObject(int32_t) const { return nullptr; }

void TStrings::PutObject(int32_t, TObject) {}

int32_t TStrings::Add(std::string_view s) {
    const int32_t index = GetCount();
    Insert(index, s);
    return index;
}

int32_t TStrings::AddObject(std::string_view s, TObject obj) {
    const int32_t index = Add(s);
    // Add may return -1 when a subclass stores nothing; there is then no entry to tag.
    if (index >= 0) PutObject(index, obj);
    return index;
}

void TStrings::Exchange(int32_t i, int32_t j) {
    // Text and tag of i are saved before the first Put overwrites them.
    const std::string ti = Get(i);
    const TObject oi = GetObject(i);
    Put(i, Get(j));
    PutObject(i, GetObject(j));
    Put(j, ti);
    PutObject(j, oi);
}

int32_t TStrings::IndexOf(std::string_view s) const {
    const int32_t n = GetCount();
    for (int32_t i = 0; i < n; ++i)
        if (CompareText(Get(i), s) == 0) return i;
    return -1;
}

void TStrings::Assign(const TStrings& source) {
    if (&source == this) return;
    BeginUpdate();
    try {
        Clear();
        AddStrings(source);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::AddStrings(const TStrings& source) {
    BeginUpdate();
    try {
        // Read the count once: source may be this list.
        const int32_t n = source.GetCount();
        for (int32_t i = 0; i < n; ++i) AddObject(source.Get(i), source.GetObject(i));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::BeginUpdate() {
    if (update_count_++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
    // The count never drops below zero, so a surplus EndUpdate does nothing.
    if (update_count_ > 0 && --update_count_ == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

}  // namespace velmora
