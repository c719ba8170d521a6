#pragma once

#include <QByteArray>
#include <QString>

namespace quillon::xlsx {

// What is wrong with the structure of a compound file (the container of a legacy .xls), or the
// empty text: the header's sizes, every sector number of the allocation tables and of the
// directory's chains inside the file, no chain that loops, and directory entries whose names
// fit their field. The .xls library trusts all of these.
QString compoundFileProblem(const QByteArray& file);

}  // namespace quillon::xlsx
