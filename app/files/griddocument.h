#pragma once

// GridDocument: a TableDocument whose table is a TmStrGrid kept in its file cell for cell
// (TmStrGrid::LoadFromFile and SaveToFile with the document's separator) and shown through a
// StrGridModel, the one way to change it (platform/widgets/strgridmodel.h). The operator table
// is one (app/operators/operatortable.h).
//
//   GridDocument doc("dat.fdf", "|", OperatorTableNames(), shape);
//   doc.Load();
//   doc.Model().AddRow("Имя|http://x/", '|');   // announced to the views, counted as a change

#include <filesystem>
#include <functional>
#include <string>

#include "app/files/tabledocument.h"
#include "grid/mStrGrid.h"
#include "platform/widgets/strgridmodel.h"

namespace velmora {

class GridDocument : public TableDocument {
public:
    // separator: the file's cell separator; shape: sets the new grid's sizes, fixed counts and
    // keys before any view sees it.
    GridDocument(std::filesystem::path path, std::string separator, TableNames names,
                 const std::function<void(TmStrGrid&)>& shape);
    ~GridDocument() override;

    // The table as it stands; every change goes through Model().
    const TmStrGrid& Grid() const { return grid_; }
    StrGridModel& Model() { return model_; }
    const StrGridModel& Model() const { return model_; }
    const std::string& Separator() const { return separator_; }

protected:
    TableRead ReadTable(const std::filesystem::path& path) override;
    bool WriteTable(const std::filesystem::path& path, std::error_code& error) override;
    uint64_t TableRevision() const override { return model_.Revision(); }

private:
    TmStrGrid grid_;
    StrGridModel model_{grid_};
    std::string separator_;
};

}  // namespace velmora
