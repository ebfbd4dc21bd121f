#pragma once

// OperatorTable: the operator table behind the eight buttons, kept in dat.fdf (beside the
// program, or in the user's data folder when it is installed; platform/system/datadir.h). A
// GridDocument with the table's shape and its one edit of its own:
//
//   OperatorTable table("/home/u/.local/share/velmora/dat.fdf");
//   table.Grid()                           // 5 rows of 3 cells, row 0 the header, keys as text
//   table.AddOperator("Билайн", "http://beeline.ru/sms")  // row "Билайн|http://beeline.ru/sms"
//   table.AddOperator("Na|me", "…")       // -> refused: '|' at position 3, nothing stored
//   table.DeleteRowAtCursor();            // the row under the grid's cursor goes
//
// Column 0 holds the buttons' captions, column 1 their addresses (Windows-1251, as the file
// keeps them), column 2 is unused. The grid's cursor is the row the view's user points at.

#include <QString>

#include <filesystem>
#include <optional>

#include "app/files/griddocument.h"
#include "app/operators/cellinput.h"

namespace velmora {

class OperatorTable : public GridDocument {
public:
    // Cells are separated by "|", as in the file.
    static constexpr char kSeparator = '|';

    explicit OperatorTable(std::filesystem::path path);

    // Appends the row name + "|" + address, the address as AddressToCell stores it; a grid
    // narrower than two columns (an empty dat.fdf leaves one) is widened to three first, so
    // that the address reaches the file. A name the file cannot carry (CheckName) is refused:
    // nothing changes and the refusal says which character.
    std::optional<TextRefusal> AddOperator(const QString& name, const QString& address);
    // Deletes the row under the grid's cursor.
    void DeleteRowAtCursor();
};

}  // namespace velmora
