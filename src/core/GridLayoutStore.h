#pragma once

#include "ui/GridLayouts.h"

namespace core {

// The grid layouts of the logged-in operator as rows of wq_prn_dict named after the layout
// followed by the operator id, on the main connection; the look comes from the operator's
// personal settings. The data module owns one and installs it for the grids.
class TGridLayoutStore : public ui::IGridLayoutStore {
public:
    std::vector<ui::GridColumnRow> ReadLayout(const QString& LayoutName) override;
    void WriteLayout(const QString& LayoutName, const std::vector<ui::GridColumnRow>& Rows) override;
    void DeleteLayout(const QString& LayoutName) override;
    ui::GridLook Look() override;
};

} // namespace core
