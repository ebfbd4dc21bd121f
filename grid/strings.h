#pragma once

// TStrings: the abstract string list that the grid's row and column views and TmStrList
// derive from. Indexes are 0-based int32_t; texts are Windows-1251 bytes. Get returns a copy,
// so list.Put(i, list.Get(j)) and list.Add(list.Get(j)) are always safe.
//
// Example:
//   list.Assign(list)       // does nothing
//   list.AddStrings(list)   // appends a copy of the list as it was (a, b -> a, b, a, b)

#include <cstdint>
#include <string>
#include <string_view>

#include "grid/types.h"

namespace velmora {

class TStrings {
public:
    TStrings() = default;
    TStrings(const TStrings&) = default;
    TStrings& operator=(const TStrings&) = delete;
    virtual ~TStrings() = default;

    // Text and tag of entry i; i must lie in 0..Count()-1 unless the subclass says otherwise.
    virtual std::string Get(int32_t index) const = 0;
    // Default: deletes entry i and inserts s with the old tag at i.
    virtual void Put(int32_t index, std::string_view s);
    // Default: no tags (nullptr), PutObject ignored.
    virtual TObject GetObject(int32_t index) const;
    virtual void PutObject(int32_t index, TObject obj);

    virtual int32_t GetCount() const = 0;
    int32_t Count() const { return GetCount(); }

    // Appends s (at Count() unless the subclass decides otherwise) and returns the index used.
    virtual int32_t Add(std::string_view s);
    // Add followed by PutObject on the index Add returned (nothing when it returned -1).
    int32_t AddObject(std::string_view s, TObject obj);
    // Inserts s at index (0..Count()).
    virtual void Insert(int32_t index, std::string_view s) = 0;
    virtual void Delete(int32_t index) = 0;
    // Default: swaps text and tag of i and j through Get/Put/GetObject/PutObject.
    virtual void Exchange(int32_t i, int32_t j);
    virtual void Clear() = 0;
    // Default: the first index whose text equals s by CompareText, or -1.
    virtual int32_t IndexOf(std::string_view s) const;

    // Replaces the contents by those of source: one update bracket, Clear, then AddStrings.
    virtual void Assign(const TStrings& source);
    // Appends every text of source with its tag (Add then PutObject), in one update bracket.
    virtual void AddStrings(const TStrings& source);

    // Update brackets nest; SetUpdateState(true) runs at the outermost BeginUpdate and
    // SetUpdateState(false) at the matching outermost EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    int32_t UpdateCount() const { return update_count_; }

protected:
    virtual void SetUpdateState(bool updating);

private:
    int32_t update_count_ = 0;
};

}  // namespace velmora
