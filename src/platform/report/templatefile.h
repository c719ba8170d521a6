#pragma once

#include <QByteArray>
#include <QString>

#include <QImage>

#include "platform/report/model.h"

namespace quillon::report {

// The engine's own template file: XML with a version. Writing and reading back gives the same
// template. Files of any other format, damaged files and unknown object types are refused with
// a ReportError that says so.
inline constexpr int kTemplateFormatVersion = 1;
// Sizes a file may give (kMaxTemplateMillimetres, kMaxTemplateFontPoints): anything outside,
// and any number that is not finite, is refused.
inline const QString kTemplateSuffix = QStringLiteral("qrt");

QByteArray writeTemplate(const Template& t);
Template readTemplate(const QByteArray& bytes);

// What the pictures of one template may hold together, in pixels (each decodes to 4 bytes a
// pixel, once per picture object): a few bytes of PNG can declare gigabytes.
inline constexpr qint64 kMaxTemplatePixels = 16'000'000;
// A template picture decoded, or a null image when it is no picture or larger than the bound.
QImage decodeTemplatePicture(const QByteArray& bytes);

Template loadTemplateFile(const QString& path);
void saveTemplateFile(const Template& t, const QString& path);

}  // namespace quillon::report
