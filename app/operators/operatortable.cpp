#include "app/operators/operatortable.h"

#include <string>
#include <utility>

#include "grid/text.h"
#include "grid/types.h"

namespace velmora {

namespace {

void ShapeOperatorGrid(TmStrGrid& grid) {
    grid.SetColCount(3);
    grid.SetFixedCols(0);
    grid.SetFixedRows(1);
    grid.SetRowCount(5);
    grid.SetKeyType(soString);
    grid.SetKeyPos(1);
    grid.SetKeyLen(kMaxKeyLen);
    grid.SetUseFixed(hfNot);
    grid.SetSearchSubstring(false);
}

}  // namespace

OperatorTable::OperatorTable(std::filesystem::path path)
    : GridDocument(std::move(path), std::string(1, kSeparator), OperatorTableNames(),
                   ShapeOperatorGrid) {}

std::optional<TextRefusal> OperatorTable::AddOperator(const QString& name, const QString& address) {
    if (std::optional<TextRefusal> refusal = CheckName(name)) return refusal;
    std::string text = Utf16ToCp1251(name.toStdU16String());
    text += kSeparator;
    text += AddressToCell(address);
    // A grid left one column wide by an empty dat.fdf would keep the address beyond its last
    // column, and the save would drop it.
    if (Grid().ColCount() < 2) Model().SetColCount(3);
    Model().AddRow(text, kSeparator);
    return std::nullopt;
}

void OperatorTable::DeleteRowAtCursor() { Model().DeleteRows(Grid().Row(), 1); }

}  // namespace velmora
