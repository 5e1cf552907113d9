#pragma once

#include <QMainWindow>
#include <array>

class QLabel;
class QMdiArea;

namespace core {

// The program's frame: working windows are children of its MDI area; the status bar carries
// five panels (panel 2: connection mark, panel 3: database label).
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    QMdiArea* MdiArea = nullptr;
    std::array<QLabel*, 5> StatusPanels{};

    void setPanelText(int panel, const QString& text);
    QString panelText(int panel) const;
};

// The one main window, set while it exists.
extern TMainForm* MainForm;

} // namespace core
