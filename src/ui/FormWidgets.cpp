/*
 * Creates the widgets of forms with their common settings and sets up grids that list whole rows.
 * The creating functions write the new widget through the caller's pointer reference and return
 * the same pointer, leaving ownership to the parent. AddField places its caption through
 * AddBuddyLabel, which also widens the field, and the BindRowListGrid overload taking a dataset
 * wraps it in a model and hands over to the other.
 */
#include "ui/FormWidgets.h"

#include "ui/ContentFit.h"
#include "ui/FormKeys.h"

#include "db/DatasetModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace ui {

QLineEdit* NewEdit(QWidget* parent, QLineEdit*& edit, const char* name, int maxLength) {
    edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

QComboBox* NewCombo(QWidget* parent, QComboBox*& combo, const char* name, bool editable) {
    combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(editable);
    if (editable)
        combo->setInsertPolicy(QComboBox::NoInsert);
    // Sets the width in characters; the policy below sizes the box from it instead of from the
    // items, so a long entry does not stretch the form.
    combo->setMinimumContentsLength(8);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return combo;
}

QDateEdit* NewDate(QWidget* parent, QDateEdit*& date, const char* name, const QString& format) {
    date = new QDateEdit(parent);
    date->setObjectName(QLatin1String(name));
    date->setDisplayFormat(format);
    date->setCalendarPopup(true);
    return date;
}

QDateTimeEdit* NewDateTime(QWidget* parent, QDateTimeEdit*& edit, const char* name, const QString& format) {
    edit = new QDateTimeEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(format);
    return edit;
}

QCheckBox* NewCheck(QWidget* parent, QCheckBox*& box, const char* name, const QString& text) {
    box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QPushButton* NewButton(QWidget* parent, QPushButton*& button, const char* name, const QString& text,
                       bool autoDefault) {
    button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(autoDefault);
    return button;
}

QLabel* AddBuddyLabel(QGridLayout* grid, const QString& caption, QWidget* buddy, int row, int column,
                      Qt::Alignment alignment) {
    // buddy must not be null, and should already have its parent, since the label is made beside
    // it as a child of the same widget.
    auto* label = new QLabel(caption, buddy->parentWidget());
    label->setBuddy(buddy);
    // Only raises the minimum width, and only for a combo or line edit whose caption has a typical
    // text, such as one containing ISBN.
    FitBoxToTypical(buddy, caption);
    grid->addWidget(label, row, column, alignment);
    return label;
}

void AddField(QGridLayout* grid, const QString& caption, QWidget* field, int row, int column, int columnSpan,
              Qt::Alignment captionAlignment) {
    AddBuddyLabel(grid, caption, field, row, column, captionAlignment);
    // With column 2 and columnSpan 3 the caption sits in column 2 and the field covers columns 3
    // to 5.
    grid->addWidget(field, row, column + 1, 1, columnSpan);
}

db::DatasetModel* BindRowListGrid(QTableView* grid, db::Dataset* dataset, std::span<const GridColumn> columns,
                                  QAbstractItemView::SelectionMode mode) {
    return BindRowListGrid(grid, new db::DatasetModel(dataset, grid), columns, mode);
}

db::DatasetModel* BindRowListGrid(QTableView* grid, db::DatasetModel* model,
                                  std::span<const GridColumn> columns,
                                  QAbstractItemView::SelectionMode mode) {
    // From here the model is deleted with the grid, so the caller must not delete it or share it
    // with a grid that lives longer.
    model->setParent(grid);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(mode);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList fields;
    for (const GridColumn& c : columns) {
        fields << QLatin1String(c.field);
        model->setCaption(QLatin1String(c.field), QString::fromUtf8(c.title));
    }
    model->setVisibleFields(fields);
    model->setReadOnly(true);
    model->bindView(grid);
    return model;
}

void CloseOnEscape(QWidget* window) {
    // The constructor's filter on the window is all that is used: no box is watched, so the empty
    // move-on function is never called. The object is the window's child and goes with it.
    new FormKeys(window, {});
}

} // namespace ui
