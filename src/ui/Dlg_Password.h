#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace ui {

// The supervisor's password dialog: the caller makes it with itself as parent, shows it modally
// and, on OK, checks the trimmed texts of Et_ID and Et_Password itself (CheckOperatorPassword in
// OperatorPassword.h). The dialog checks nothing; Enter in either edit moves on to the next control.
class TDlg_Password : public QDialog {
    Q_OBJECT
public:
    explicit TDlg_Password(QWidget* parent = nullptr);

    QLineEdit* Et_ID = nullptr;
    QLineEdit* Et_Password = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace ui
