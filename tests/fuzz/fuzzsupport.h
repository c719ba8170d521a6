// Shared by the fuzz targets: each defines LLVMFuzzerTestOneInput and checks the properties of
// its parser with FUZZ_CHECK. Built for libFuzzer by the fuzz preset, and replayed over the
// seed corpora and reproducers by the normal tests.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/report/layout.h"

namespace quillon::fuzz {

// The application object that fonts, painting, picture plugins and widgets need, made once on the
// offscreen platform, with Qt's warnings silenced (they would flood the fuzzer's output).
void ensureApp();

// Stops the run: libFuzzer keeps the input as a crash, a replay fails naming the property.
[[noreturn]] void fail(const char* property, const QString& detail = {});

inline QByteArray bytesOf(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A scratch folder for targets that write files, removed at exit.
QString scratchDir();
// Writes the bytes as the file `name` of the scratch folder; returns its path.
QString writeScratch(const QString& name, const QByteArray& bytes);

// A template read from the input and laid out with a few records per dataset and variables
// answered from their names (a name that reads as a number answers that number); nullopt
// when the template or the layout is refused with a ReportError.
std::optional<report::Document> layoutFromInput(const QByteArray& input);

}  // namespace quillon::fuzz

#define FUZZ_CHECK(condition)                                                               \
    do {                                                                                    \
        if (!(condition))                                                                   \
            ::quillon::fuzz::fail(#condition " (" __FILE__ ":" QT_STRINGIFY(__LINE__) ")"); \
    } while (false)
