#pragma once

#include "BenchCase.h"

#include <QString>

namespace bench {

// Titles a case keeps to itself beside the generated ones, each with one stock row in warehouse 1
// of the store and codes no other title carries: what other cases add to the catalogue or the
// stock (titles of other stores with the generated codes, rows of other warehouses) never turns a
// scan of them into a pick from several rows.
struct OwnTitles {
    int firstId = 0; // the titles' ids are firstId .. firstId + count - 1
    int count = 0;
    QString isbnPrefix; // four digits, followed by the title's number (from 1) in nine
    QString selfPrefix; // one digit, followed by the title's number in twelve
    QString name;       // the titles are named name1, name2, ...
    QString initials;   // and their initials are initials1, initials2, ...

    int id(int number) const { return firstId + number - 1; }
    QString isbn(int number) const { return isbnPrefix + QString::number(number).rightJustified(9, u'0'); }
};

// Writes the titles and their stock rows in one transaction.
void AddOwnTitles(BenchData& d, const OwnTitles& titles);
// Deletes them with their stock rows.
void RemoveOwnTitles(BenchData& d, const OwnTitles& titles);

} // namespace bench
