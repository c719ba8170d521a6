/*
 * Brings the program up to its first window: Chinese texts for Qt's own dialogs, the data home, a
 * splash, then the main window. The order matters, because the error prompt for a failed data home
 * already needs the translations, and the main window is built only once that home is usable. One
 * static pointer remembers that the translators are in place, so repeated calls do not stack them.
 */
#include "shell/startup.h"

#include <QApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QScreen>
#include <QTranslator>

#include "platform/core/apppaths.h"
#include "shell/tfmain.h"
#include "shell/ui.h"

namespace quillon {

namespace {

// The file types a file dialog lists, which Qt's translation files leave in English.
class FileTypeNames : public QTranslator {
public:
    using QTranslator::QTranslator;
    // A QTranslator with no file loaded counts as empty; the built-in table is content, so this
    // one must say otherwise.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        // A null text means "not known here", and Qt then asks the next translator, so texts of
        // other contexts still come from the loaded file. An unknown source below has the same
        // effect.
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        static const QHash<QByteArray, QString> names{
            {"Folder", QStringLiteral("文件夹")},     {"File", QStringLiteral("文件")},
            {"%1 File", QStringLiteral("%1 文件")},   {"Drive", QStringLiteral("驱动器")},
            {"Shortcut", QStringLiteral("快捷方式")}, {"Alias", QStringLiteral("替身")}};
        return names.value(QByteArray(source));
    }
};

}  // namespace

bool installQtTranslations() {
    static QTranslator* translator = nullptr;
    // Set only after a successful load, so a failed attempt can be repeated.
    if (translator)
        return true;
    auto* t = new QTranslator(qApp);
    if (!t->load(QStringLiteral("qtbase_zh_CN"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    QCoreApplication::installTranslator(new FileTypeNames(qApp));  // asked first
    translator = t;
    return true;
}

std::unique_ptr<TFmain> startMainWindow() {
    QApplication::setApplicationName(QStringLiteral("Quillon"));
    installQtTranslations();
    QString error;
    if (!paths::prepareHome(&error)) {
        ShowPrompt(PromptKind::Asterisk, error);
        return nullptr;
    }
    auto splash = std::make_unique<TFflash>();
    // Centres the splash: on a 1920x1080 screen a 400x300 splash goes to (959,539) - (199,149) =
    // (760,390).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        splash->move(screen->geometry().center() - splash->rect().center());
    splash->show();
    splash->repaint();
    // Lets the splash appear before the slow construction below, without acting on clicks or keys
    // yet.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    auto main = std::make_unique<TFmain>();
    // Gone before the main window shows, so that it does not cover the login.
    splash.reset();
    main->show();
    return main;
}

}  // namespace quillon
