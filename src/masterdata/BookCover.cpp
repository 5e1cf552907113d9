/*
 * Checks a picture file by decoding it and keeps its bytes in the btype '0' row of wq_bookimg.
 * CoverBytesFromFile touches no database, and SaveBookCover writes what it is given without
 * looking at it, so the check has to come first. LoadBookCover reads the same row back.
 */
#include "masterdata/BookCover.h"

#include "core/WQdata.h"
#include "db/Transaction.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <stdexcept>

namespace masterdata {

QByteArray CoverBytesFromFile(const QString& Path) {
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::invalid_argument(QStringLiteral("不能读取图片文件：%1").arg(Path).toStdString());
    const QByteArray bytes = file.readAll();
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // The format is detected from the content, not the file name. It is asked for before read(),
    // because Qt may report no format once the picture has been read.
    const QByteArray format = reader.format().toLower();
    QImage image;
    // The picture is decoded even when its bytes are returned unchanged, so a recognised header
    // with an undecodable body is refused too.
    if (format.isEmpty() || !reader.read(&image) || image.isNull())
        throw std::invalid_argument(QStringLiteral("不是有效的图片文件：%1").arg(Path).toStdString());
    if (format == "jpeg" || format == "jpg" || format == "png" || format == "bmp" || format == "gif")
        return bytes;
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "PNG");
    return png;
}

void SaveBookCover(const QString& StoreNo, int BookId, const QByteArray& Bytes) {
    db::Connection& wq = core::MainDb();
    const QVariantMap p{{QStringLiteral("store_no"), StoreNo},
                        {QStringLiteral("book_id"), BookId},
                        {QStringLiteral("bcontent"), Bytes}};
    db::Transaction transaction(wq);
    // No row updated means the book has no cover yet, and the insert follows.
    if (wq.execSql(QStringLiteral("update wq_bookimg set bcontent=:bcontent where store_no=:store_no and "
                                  "book_id=:book_id and btype='0'"),
                   p) == 0)
        wq.execSql(QStringLiteral("insert into wq_bookimg(store_no,book_id,btype,bcontent) "
                                  "values(:store_no,:book_id,'0',:bcontent)"),
                   p);
    transaction.commit();
}

QByteArray LoadBookCover(const QString& StoreNo, int BookId) {
    return core::MainDb()
        .scalar(
            QStringLiteral("select bcontent from wq_bookimg where store_no=:store_no and book_id=:book_id "
                           "and btype='0'"),
            {{QStringLiteral("store_no"), StoreNo}, {QStringLiteral("book_id"), BookId}})
        .toByteArray();
}

} // namespace masterdata
