#include "app/files/griddocument.h"

#include <utility>

namespace velmora {

GridDocument::GridDocument(std::filesystem::path path, std::string separator, TableNames names,
                           const std::function<void(TmStrGrid&)>& shape)
    : TableDocument(std::move(path), std::move(names)), separator_(std::move(separator)) {
    // Before any view: the shape needs no announcement, and it is no edit.
    if (shape) shape(grid_);
}

GridDocument::~GridDocument() = default;

TableRead GridDocument::ReadTable(const std::filesystem::path& path) {
    TableRead read;
    model_.LoadFromFile(path, separator_, &read.error);
    return read;
}

bool GridDocument::WriteTable(const std::filesystem::path& path, std::error_code& error) {
    return grid_.SaveToFile(path, separator_, &error);
}

}  // namespace velmora
