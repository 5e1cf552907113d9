#pragma once

#include <QByteArray>
#include <QString>

namespace masterdata {

// The cover picture of a book (wq_bookimg, btype "0").

// The bytes to store for a picture file: JPEG, PNG, BMP and GIF files as they are, any other
// picture Qt reads as PNG, so that whoever reads a cover (the book card here, the other stores
// and the online store) can decode it. Throws std::invalid_argument with the message to show when
// the file cannot be read or holds no picture.
QByteArray CoverBytesFromFile(const QString& Path);

// Stores the cover of a book of a store, replacing the one it has, in one transaction.
void SaveBookCover(const QString& StoreNo, int BookId, const QByteArray& Bytes);

// The stored cover; empty when the book has none.
QByteArray LoadBookCover(const QString& StoreNo, int BookId);

} // namespace masterdata
