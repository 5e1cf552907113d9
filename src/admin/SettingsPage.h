#pragma once

// Pieces the settings window's tabs are built from; private to the window's source files.

#include "ui/Application.h"
#include "ui/FormWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace admin {

class RadioGroup;

namespace settings {

// A failure inside a handler goes to the error box; the window stays usable.
template <class F> inline auto guarded(F handler) {
    return [handler] {
        try {
            handler();
        } catch (...) {
            ui::ShowCurrentException();
        }
    };
}

inline QString flagText(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// One tab's page: a scroll area around a grid of captions and controls, so nothing is cut on
// a small screen.
struct Page {
    QWidget* body;
    QGridLayout* grid;
    int row = 0;

    static Page make(QTabWidget* tabs, QWidget*& tab, const char* name, const QString& caption);

    QCheckBox* check(const char* name, const QString& text, int column = 0, int span = 2) {
        QCheckBox* box = nullptr;
        grid->addWidget(ui::NewCheck(body, box, name, text), row, column, 1, span);
        if (column + span >= 4)
            ++row;
        return box;
    }
    // Check boxes two to a row.
    void checks(std::initializer_list<std::pair<const char*, const char*>> boxes) {
        int column = 0;
        for (const auto& [name, text] : boxes) {
            check(name, QString::fromUtf8(text), column, 2);
            column = column == 0 ? 2 : 0;
        }
        if (column != 0)
            ++row;
    }
    // A box with no length of its own takes at most what a setting's value column holds
    // (wq_configure.myvalue): a longer paste is cut in the box, not refused by the engine on save.
    static constexpr int kSettingValueMax = 1000;
    QLineEdit* edit(const char* name, const QString& caption, int maxLength = 0, int column = 0) {
        QLineEdit* e = nullptr;
        ui::NewEdit(body, e, name, maxLength > 0 ? maxLength : kSettingValueMax);
        ui::AddField(grid, caption, e, row, column);
        if (column >= 2)
            ++row;
        return e;
    }
    QComboBox* combo(const char* name, const QString& caption, const QStringList& items, bool editable,
                     int column = 0) {
        QComboBox* c = nullptr;
        ui::NewCombo(body, c, name, editable);
        c->addItems(items);
        ui::AddField(grid, caption, c, row, column);
        if (column >= 2)
            ++row;
        return c;
    }
    RadioGroup* radios(const char* name, const QString& title, const QStringList& items);
    void newRow() {
        if (grid->itemAtPosition(row, 0) || grid->itemAtPosition(row, 2))
            ++row;
    }
    QPushButton* okButton(QPushButton*& button, const char* name,
                          const QString& text = QStringLiteral("确定")) {
        newRow();
        auto* bar = new QHBoxLayout;
        bar->addStretch();
        bar->addWidget(ui::NewButton(body, button, name, text, true));
        grid->addLayout(bar, row++, 0, 1, 4);
        grid->setRowStretch(row, 1);
        return button;
    }
};

inline void setDigitsFilter(QLineEdit* edit, const QString& pattern) {
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
}

} // namespace settings

} // namespace admin
