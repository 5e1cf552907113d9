#pragma once

#include <QDialog>

class QLabel;

namespace app {

// The About box: product title, version from WQVERSION, the maker's lines. A click on the
// window or any key closes it; the menu shows it modally and frees it.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);

    QLabel* Lbl_Version = nullptr;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
};

} // namespace app
