#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QListView;
class QPushButton;
class QScrollArea;
class QTableView;
class QTreeView;

namespace masterdata {

class TBooksFindForm;

// The picture window "图片处理": a folder tree and the picture files of the chosen folder, the
// chosen picture shown with the display options, and the names of the book search's result. It
// stores the chosen picture as the cover of the search's current book (that row's own store and
// id) and shows a stored cover. It closes with the search it works for.
class TFm_BookImg : public QWidget {
    Q_OBJECT
public:
    explicit TFm_BookImg(TBooksFindForm* BooksFind, QWidget* parent = nullptr);

    QTreeView* DirectoryListBox1 = nullptr;
    QListView* FileListBox1 = nullptr;
    QComboBox* Scale = nullptr;       // "1:1", "1:2", "1:4", "1:8"
    QComboBox* PixelFormat = nullptr; // "24 bit", "8 bit"
    QComboBox* ColorSpace = nullptr;  // "RGB", "Grayscale"
    QComboBox* Performance = nullptr; // "Quality", "Speed"
    QScrollArea* ScrollBox1 = nullptr;
    QLabel* Image1 = nullptr;
    QTableView* DBG_img = nullptr;
    QPushButton* Btn_Save = nullptr;
    QPushButton* Btn_Display = nullptr;

    // The picture file chosen in the file list (empty when none).
    QString FileName() const { return fileName_; }
    // Chooses a folder / a file as a click in the lists does.
    void SetDirectory(const QString& Path);
    void FileListBox1Click(const QString& Path);
    // The picture shown, after the display options.
    QImage ShownImage() const { return shown_; }

    void Btn_SaveClick();
    void Btn_DisplayClick();
    void ApplyOptions();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool currentBook(QString& storeNo, int& bookId) const;
    void showNamesOnly();
    void showImage(const QImage& image);

    QPointer<TBooksFindForm> booksFind_;
    QFileSystemModel* dirs_ = nullptr;
    QFileSystemModel* files_ = nullptr;
    QString fileName_;
    QImage image_; // as decoded
    QImage shown_;
};

// The one picture window (cleared when it goes).
extern QPointer<TFm_BookImg> Fm_BookImg;

// Creates the picture window for the search once and shows it; a window open for another search
// turns to this one.
void ShowBookImgWindow(TBooksFindForm* BooksFind);

} // namespace masterdata
