#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace masterdata {

// The entry dialog of a dictionary: number and word of a new entry, or of the entry being
// changed. The kind is given when the dialog is created; the opener sets the caption (SetCaption) and, for a
// change, the old number and word.
class TAddDictForm : public QDialog {
    Q_OBJECT
public:
    explicit TAddDictForm(const QString& kind, QWidget* parent = nullptr);

    QLineEdit* Et_KeyID = nullptr;
    QLineEdit* Et_KeyWord = nullptr;
    QLabel* Lb_KeyID = nullptr;
    QLabel* Lb_KeyWord = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* CancelBtn = nullptr;

    QString Is_DictOption;                       // the kind
    QString Is_KeyID_Old = QStringLiteral("-1"); // "-1": a new entry
    QString Is_KeyWord_Old;
    // What the last successful save wrote, for the opener's list.
    int SavedKeyId = 0;
    QString SavedKeyWord;

    // The caption names the word's field too.
    void SetCaption(const QString& caption);
    bool IsNewEntry() const { return Is_KeyID_Old == QStringLiteral("-1"); }

    // Validates, asks whether a renamed word goes into the catalogue, writes, and closes;
    // after a refusal the dialog stays open with the focus on the field at fault.
    void BitBtn1Click();

private:
    void buildControls();
    bool refuse(const QString& text, QLineEdit* field);
};

} // namespace masterdata
