// consumer FILE: loads the "|"-delimited table FILE, sorts its rows below the header by
// column 0 and prints every row, cells joined by "|".

#include <cstdio>
#include <string>
#include <system_error>

#include "grid/mStrGrid.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: consumer FILE\n");
        return 2;
    }
    velmora::TmStrGrid grid;
    std::error_code error;
    grid.LoadFromFile(argv[1], "|", &error);
    if (error) {
        std::fprintf(stderr, "consumer: %s: %s\n", argv[1], error.message().c_str());
        return 1;
    }
    grid.SetFixedCols(0);
    grid.SetKeyType(velmora::soStringCaseSensitive);
    grid.SortCompleteRows(0);
    for (int32_t row = 0; row < grid.RowCount(); ++row) {
        std::string line;
        for (int32_t col = 0; col < grid.ColCount(); ++col) {
            if (col > 0) line += '|';
            line += grid.Cells(col, row);
        }
        std::printf("%s\n", line.c_str());
    }
    return 0;
}
