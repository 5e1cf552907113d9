#include "core/MainForm.h"

#include "core/SystemConfig.h"
#include "ui/Application.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>

namespace core {

TMainForm* MainForm = nullptr;

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QApplication::applicationDisplayName());
    MdiArea = new QMdiArea(this);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    setCentralWidget(MdiArea);

    for (size_t i = 0; i < StatusPanels.size(); ++i) {
        auto* panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFrameShape(QFrame::StyledPanel);
        StatusPanels[i] = panel;
        statusBar()->addWidget(panel, i + 1 == StatusPanels.size() ? 1 : 0);
    }
    MainForm = this;

    // The main window is made after the connection opens; the shared settings it caches are
    // what every window created from its menu reads. A failure there (a broken stored value, a
    // failed upgrade step) is shown and the window still comes up, as a failed creation
    // handler does in the toolkit's forms.
    try {
        LoadSystemConfig();
    } catch (...) {
        ui::ShowCurrentException();
    }
}

TMainForm::~TMainForm() {
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::setPanelText(int panel, const QString& text) {
    StatusPanels.at(size_t(panel))->setText(text);
}

QString TMainForm::panelText(int panel) const {
    return StatusPanels.at(size_t(panel))->text();
}

} // namespace core
