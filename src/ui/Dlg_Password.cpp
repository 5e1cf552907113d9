/*
 * Builds a small form of two edits and two buttons and steers the Enter key through it. The
 * constructor makes the widgets, lays them out and puts the dialog itself as event filter on both
 * edits. The filter turns Enter there into a focus move, so the dialog ends through its buttons'
 * accept and reject or through QDialog's own Esc.
 */
#include "ui/Dlg_Password.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

TDlg_Password::TDlg_Password(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Dlg_Password"));
    setWindowTitle(QStringLiteral("密码校验"));

    // The tab order follows the order of creation, and focusNextChild walks it, so making OKBtn
    // before the password edit would break the Enter path.
    Et_ID = new QLineEdit(this);
    Et_ID->setObjectName(QStringLiteral("Et_ID"));
    Et_Password = new QLineEdit(this);
    Et_Password->setObjectName(QStringLiteral("Et_Password"));
    Et_Password->setEchoMode(QLineEdit::Password);
    OKBtn = new QPushButton(QStringLiteral("确定"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CancelBtn = new QPushButton(QStringLiteral("取消"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("工号:"), Et_ID);
    form->addRow(QStringLiteral("密码:"), Et_Password);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    Et_ID->installEventFilter(this);
    Et_Password->installEventFilter(this);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    Et_ID->setFocus();
}

bool TDlg_Password::eventFilter(QObject* watched, QEvent* event) {
    // Enter walks from the number to the password to the OK button instead of closing the
    // dialog half filled in.
    if (event->type() == QEvent::KeyPress && (watched == Et_ID || watched == Et_Password)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            // Swallows the key; passed on, it would reach QDialog, which presses its default
            // button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace ui
