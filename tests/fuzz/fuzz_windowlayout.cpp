// The window-layout file's values, as any program or damage may leave them (integers, reals,
// texts of any kind in the size and column fields): a window restores within the desktop, a
// column stored as 0 is hidden and any other is shown, and the column menu offers exactly the
// hidden columns.
#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QScreen>
#include <QTableWidget>
#include <cstdlib>

#include "fuzzsupport.h"
#include "platform/core/text.h"
#include "platform/db/layoutfile.h"
#include "shell/datamodule.h"
#include "shell/formlayout.h"

using namespace quillon;

namespace {

constexpr int kGridColumns = 6;

// Takes up to 8 bytes of the input as one value: an integer, a real, bytes or a text, as the
// byte before them says.
QVariant valueFrom(const uint8_t*& data, size_t& size) {
    if (size == 0)
        return {};
    const int kind = data[0] % 5;
    ++data, --size;
    const size_t n = std::min<size_t>(size, 8);
    qint64 bits = 0;
    for (size_t i = 0; i < n; ++i)
        bits = (bits << 8) | data[i];
    const QByteArray raw(reinterpret_cast<const char*>(data), qsizetype(n));
    data += n, size -= n;
    switch (kind) {
        case 0:
            return QVariant(qint64(bits));
        case 1:
            return QVariant(double(bits) / 7.0);
        case 2:
            return QVariant(raw);  // bytes as another program may leave them
        case 3:
            return QVariant(text::storable(QString::fromLatin1(raw)));
        default:
            return QVariant(qint64(qint32(bits)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ensureApp();
    if (!dm().layout()) {
        dm().setLayout(db::LayoutFile::open(fuzz::scratchDir() + QStringLiteral("/layout.sqlite")));
        // Closed before Qt's own statics go at exit.
        std::atexit([] { dm().setLayout(nullptr); });
    }
    db::Connection& file = dm().layout()->connection();
    file.exec(QStringLiteral("DELETE FROM Bill_Col"));
    file.exec(QStringLiteral("INSERT INTO Bill_Col (BillName) VALUES ('fuzz')"));
    QStringList columns{QStringLiteral("Width"), QStringLiteral("Height")};
    for (int n = 0; n <= kGridColumns; ++n)
        columns << QStringLiteral("A%1").arg(n);
    for (const QString& c : columns)
        file.exec(QStringLiteral("UPDATE Bill_Col SET %1 = ?").arg(c), {valueFrom(data, size)});

    QDialog window;
    QTableWidget grid(2, kGridColumns, &window);
    FormLayout layout(&window, QStringLiteral("fuzz"));
    layout.keepGrid(&grid);
    QList<int> hideable;
    for (int n = 1; n < kGridColumns; ++n)
        hideable << n;
    layout.addColumnMenu(hideable);
    const std::optional<db::LayoutRow> row = layout.restore();
    FUZZ_CHECK(row.has_value());
    const QSize desktop = window.screen()->availableVirtualSize();
    FUZZ_CHECK(window.width() <= std::max(desktop.width(), window.minimumWidth()));
    FUZZ_CHECK(window.height() <= std::max(desktop.height(), window.minimumHeight()));
    for (int n = 1; n < kGridColumns; ++n) {
        const auto it = row->a.constFind(n);
        if (it == row->a.constEnd())
            continue;
        FUZZ_CHECK(grid.isColumnHidden(n) == (*it == 0));
        for (QAction* a : layout.columnMenu()->actions())
            if (a->objectName() == QStringLiteral("SG__%1").arg(n))
                FUZZ_CHECK(a->isVisible() == (*it == 0));
    }
    return 0;
}
