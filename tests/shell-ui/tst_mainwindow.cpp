/*
 * Clicks the menu items and tool buttons of TFmain and checks which window opens, under which mode
 * and with which values. Windows are created through the registry windows(), which the tests fill
 * with fakes; a fake records its opening in test::openedWindows(). Rights, flags and the slot for
 * values handed to the next window live in the shared state(), so init() clears it before each
 * run. A window registered after TFmain was built counts only once refreshAvailability() has been
 * called. The later tests cover login, start-up, status bar and appearance.
 */
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "fakewindows.h"
#include "platform/core/apppaths.h"
#include "shell/commands.h"
#include "shell/datamodule.h"
#include "shell/flags.h"
#include "shell/handover.h"
#include "shell/loginrunner.h"
#include "shell/permissions.h"
#include "shell/startup.h"
#include "shell/tfmain.h"
#include "support/accountsetfixture.h"
#include "support/scriptedui.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// One expected menu entry. The texts are UTF-8 and are converted where they are used. A right
// counts from 1, so right n is character n - 1 of UserPermission; 0 means that the item needs no
// right.
struct Row {
    const char* name;
    const char* caption;
    const char* menu;
    int right;
    const char* mode;
    const char* window;  // "" for submenus and the special items
};

// The menu as the users know it: item, caption, menu, right, mode, window.
const Row kMenu[] = {
    {"B01", "新增款号", "KHYDD", 1, "XZKH", "TFxzkh"},
    {"B02", "修改款号", "KHYDD", 2, "XGKH", "TFxzkh"},
    {"B03", "删除款号", "KHYDD", 3, "", "TFsckh"},
    {"B04", "浏览款号", "KHYDD", 4, "LLKH", "TFxzkh"},
    {"B05", "新增订单", "KHYDD", 5, "XZDD", "TFxzdd"},
    {"B06", "修改订单", "KHYDD", 6, "XGDD", "TFxzdd"},
    {"B07", "删除订单", "KHYDD", 7, "", "TFscdd"},
    {"B08", "浏览订单", "KHYDD", 8, "", "TFlldd"},
    {"B09", "核定订单", "KHYDD", 9, "", "TFhddd"},
    {"B51", "新增裁单", "CDGL", 51, "", ""},
    {"B52", "新增裁床⑴", "B51", 51, "XZCD", "TFxzcd"},
    {"B60", "新增裁床⑵", "B51", 51, "XZCD", "TFxzcd"},
    {"B53", "新增裁床⑶", "B51", 51, "XZCD2", "TFxzcdi"},
    {"B61", "新增裁床⑷", "B51", 51, "XZCD2", "TFxzcdi"},
    {"B54", "修改裁单", "CDGL", 52, "", ""},
    {"B55", "修改裁床", "B54", 52, "XGCD", "TFxzcd"},
    {"B56", "修改裁床二", "B54", 52, "XGCD2", "TFxzcdi"},
    {"B57", "修改扎裁数", "CDGL", 53, "", "TFxgzcs"},
    {"B58", "删最后床次", "CDGL", 54, "", "TFszhcc"},
    {"B59", "印菲", "CDGL", 55, "", "TFdyfp"},
    {"B101", "部门设置", "FPGL", 101, "", "TFbmsz"},
    {"B102", "职员信息", "FPGL", 102, "", "TFzyxx"},
    {"B103", "外部单位", "FPGL", 103, "", "TFdwxx"},
    {"B104", "限制入菲数量", "FPGL", 104, "", "TFxzrfsl"},
    {"B105", "条码入菲", "FPGL", 105, "TMRF", "TFtmrf"},
    {"B106", "扎号入菲", "FPGL", 106, "ZHRF", "TFtmrf"},
    {"B107", "数量入菲", "FPGL", 107, "SLRF", "TFslrf"},
    {"B149", "工号入菲_Corvet", "FPGL", 0, "", "TFghrf"},
    {"B108", "返工入菲", "FPGL", 108, "FGRF", "TFslrf"},
    {"B109", "离线设备入菲", "FPGL", 109, "", ""},
    {"B110", "条码扣菲", "FPGL", 110, "TMKF", "TFtmkf"},
    {"B111", "扎号扣菲", "FPGL", 111, "ZHKF", "TFtmkf"},
    {"B112", "数量扣菲", "FPGL", 112, "SLKF", "TFslkf"},
    {"B113", "返工扣菲", "FPGL", 113, "FGKF", "TFslkf"},
    {"B151", "明细查菲", "CXZX", 151, "", "TFmxcf"},
    {"B152", "订单扎号查菲", "CXZX", 154, "", "TFzhcf"},
    {"B153", "订单色码查菲", "CXZX", 155, "", "TFsmcf"},
    {"B154", "订单生产情况", "CXZX", 156, "", "TFddscqk"},
    {"B155", "订单完成情况", "CXZX", 157, "", "TFddwcqk"},
    {"N2", "订单职员情况", "CXZX", 0, "", "TFddzyqk"},
    {"B201", "裁单报表", "BBZX", 0, "", ""},
    {"B202", "裁床日报表", "B201", 201, "", "TFccrbb"},
    {"B203", "裁床色码统计", "B201", 202, "", "TFccsmtj"},
    {"B249", "裁床当日明细_Norvik", "B201", 0, "", "TFccdrmx_nrv"},
    {"B204", "菲票报表", "BBZX", 0, "", ""},
    {"B205", "件工日报表", "B204", 203, "", "TFjgrbb"},
    {"B206", "件工日报表二", "B204", 204, "", "TFjgrbbi"},
    {"B207", "返工日报表", "B204", 205, "", "TFfgrbb"},
    {"B208", "尾部收货明细", "B204", 206, "", "TFwbshmx"},
    {"B209", "职员工资表", "B204", 207, "", "TFzygzb"},
    {"B210", "职员交菲统计", "B204", 208, "", "TFzyjftj"},
    {"B211", "订单成本统计", "B204", 209, "", "TFddcbtj"},
    {"B212", "订单工序成本", "B204", 210, "", "TFddgxcb"},
    {"B248", "件工统计表_Norvik", "B204", 0, "", "TFjgtjb_nrv"},
    {"B247", "件工统计订单_Balsam", "B204", 0, "", "TFjgtjdd_bls"},
    {"B251", "系统配置", "XTGL", 251, "", "TFxtpz"},
    {"B252", "权限配置", "XTGL", 252, "", "TFqxpz"},
    {"B253", "更改密码", "XTGL", 0, "", "TFxgmm"},
    {"B254", "数据备份", "XTGL", 253, "", "TFBackup"},
    {"B255", "数据恢复", "XTGL", 254, "", "TFRestore"},
    {"B256", "数据清理", "XTGL", 255, "", "TFsjql"},
    {"B257", "节假配置", "XTGL", 256, "", "TFjjpz"},
    {"B258", "操作日志", "XTGL", 257, "", "TFczrz"},
    {"B259", "退  出", "XTGL", 0, "", ""},
    {"B301", "软件版本", "BZ", 0, "", "TFabout"},
    {"B302", "帮助说明", "BZ", 0, "", ""},
    {"N4", "新增外发", "WFGL_ZP", 0, "XZWF_ZP", "TFxzwf_zp"},
    {"N5", "浏览外发", "WFGL_ZP", 0, "XGWF_ZP", "TFllwf_dw_zp"},
    {"N7", "裁片外发", "WFGL", 0, "", "TFxzwf"},
    {"N10", "浏览外发", "WFGL", 0, "", "TFllwf"},
    {"N11", "裁片收货", "WFGL", 0, "XZSH", "TFxzsh"},
    {"N19", "浏览收货", "WFGL", 0, "", "TFllsh"},
    {"N15", "收货日报表", "WFGL", 0, "XGSH", "TFshrbb"},
};

// Every window the menu can open, registered as a fake.
void registerAllFakes() {
    // Several items share a window, such as B01, B02 and B04, so the same name may be registered
    // more than once. Rows without a window are skipped.
    for (const Row& r : kMenu)
        if (*r.window)
            test::registerFake(QString::fromUtf8(r.window));
    // B109 picks one of these three by a flag, so its row in kMenu names no window and they must
    // be added by hand.
    for (const char* cls : {"TFznsjrf", "TFcjqrf", "TFcjqrfi"})
        test::registerFake(QString::fromLatin1(cls));
}

// Answers each login with the result it was built with and counts the calls, so a test can tell a
// login that was skipped from one that was refused.
class FixedLogin : public LoginRunner {
public:
    explicit FixedLogin(bool ok) : ok_(ok) {}
    bool runLogin() override {
        ++runs;
        return ok_;
    }
    int runs = 0;

private:
    bool ok_;
};

// Longer than the 20 characters the padded mode string kept.
const QString kLongStyle =
    QStringLiteral("春夏女装连衣裙长袖圆领修身款式-A2016-0420-特别加长的款号名称");

}  // namespace

class MainMenuTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        state().reset();
        // The company name decides which firm menus are visible, so one left over from
        // customerMenus() would change the item counts of other tests.
        state().CompanyName.clear();
        test::openedWindows().clear();
        // With an empty registry the items that need a window start out disabled, which several
        // tests rely on.
        windows().clear();
    }
    void cleanup() {
        windows().clear();
        dm().reset();
        // The runners are local variables of the tests, so the pointer has to be dropped before a
        // later test could call an object that is gone.
        setLoginRunner(nullptr);
    }

    void commandTable_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<int>("right");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("window");
        // The item name serves as the row's tag. commandTable() reads it back from there, which is
        // why it has no column of its own.
        for (const Row& r : kMenu)
            QTest::newRow(r.name) << QString::fromUtf8(r.caption) << QString::fromUtf8(r.menu)
                                  << r.right << QString::fromUtf8(r.mode)
                                  << QString::fromUtf8(r.window);
    }
    // The table and the window built from it: caption, place, right, mode and window.
    void commandTable() {
        QFETCH(QString, caption);
        QFETCH(QString, menu);
        QFETCH(int, right);
        QFETCH(QString, mode);
        QFETCH(QString, window);
        const QString name = QString::fromUtf8(QTest::currentDataTag());
        const MenuCommand* c = findCommand(name);
        QVERIFY(c);
        QCOMPARE(c->caption, caption);
        QCOMPARE(c->menu, menu);
        QCOMPARE(c->right, right);
        QCOMPARE(c->mode, mode);
        // Submenus and special items have no window in kMenu, so there is nothing to compare for
        // them.
        if (!window.isEmpty())
            QCOMPARE(c->windowClass, window);

        TFmain w;
        QAction* item = w.menuItem(name);
        QVERIFY(item);
        QCOMPARE(item->text(), caption);
        // The menu may itself be a submenu: B52 belongs to B51, which in turn belongs to CDGL.
        QVERIFY(w.menu(menu)->actions().contains(item));
        // Items without a right must stop here, because the last step takes the right away, and
        // right 0 would mean index -1.
        if (window.isEmpty() || right == 0)
            return;

        // With its window registered and the right granted, the click opens it under its mode.
        registerAllFakes();
        // The main window was built while the registry was still empty, so its items stay disabled
        // until this call.
        w.refreshAvailability();
        QVERIFY(item->isEnabled());
        // Grants all 350 rights. For right 51, the step further down clears the character at index
        // 50.
        state().UserPermission = QString(350, QLatin1Char('1'));
        // This marker would show up in the checks below if a command without a mode left the
        // earlier one in place.
        state().BillMode = QStringLiteral("BEFORE");
        w.clickItem(name);
        QCOMPARE(test::openedWindows().size(), 1);
        QCOMPARE(test::openedWindows()[0].windowClass, window);
        // An item without a mode opens its window with none, never the previous window's.
        QCOMPARE(test::openedWindows()[0].mode, mode);
        QCOMPARE(test::openedWindows()[0].billMode, mode);

        // Without the right the same click does nothing.
        state().UserPermission[right - 1] = QLatin1Char('0');
        // The count stays at 1, which is the opening from the first click.
        w.clickItem(name);
        QCOMPARE(test::openedWindows().size(), 1);
    }

    // Works in the opposite direction to commandTable(): here each command of the program must
    // have a row in kMenu, so an item added to only one of the two tables is noticed.
    void everyItemIsInTheTable() {
        int items = 0;
        for (const MenuCommand& c : menuCommands()) {
            // A name that begins with '-' stands for a separator, which is counted apart further
            // down.
            if (c.name.startsWith(QLatin1Char('-')))
                continue;
            ++items;
            const bool listed = std::any_of(std::begin(kMenu), std::end(kMenu), [&](const Row& r) {
                return c.name == QString::fromUtf8(r.name);
            });
            QVERIFY2(listed, qPrintable(c.name));
        }
        // Listing alone would let a command appear twice; equal counts rule that out, as
        // commandTable() finds every row of kMenu.
        QCOMPARE(items, int(std::size(kMenu)));
        QStringList separators;
        for (const MenuCommand& c : menuCommands())
            if (c.name.startsWith(QLatin1Char('-')))
                separators << c.name.mid(1);
        QCOMPARE(separators.size(), 16);
    }

    void topMenus() {
        TFmain w;
        const QList<QAction*> bar = w.menuBar()->actions();
        // The blanks are part of the captions. They are compared exactly, in the order in which
        // the menus stand in the bar.
        const QStringList captions = {
            QStringLiteral("  款号与订单  "),  QStringLiteral("裁单管理   "),
            QStringLiteral("菲票管理  "),      QStringLiteral("查询中心    "),
            QStringLiteral("报表中心   "),     QStringLiteral("系统管理     "),
            QStringLiteral("外发管理_Zephor"), QStringLiteral("外发收货"),
            QStringLiteral("帮助  ")};
        QCOMPARE(bar.size(), captions.size());
        for (int i = 0; i < bar.size(); ++i)
            QCOMPARE(bar[i]->text(), captions[i]);
        // No login has run, so the title is still the program's name.
        QCOMPARE(w.windowTitle(), QStringLiteral("Quillon"));
        QCOMPARE(w.menuBar()->objectName(), QStringLiteral("MainMenu1"));
    }

    // A submenu is disabled while nothing inside it can be opened.
    void emptySubmenuDisabled() {
        TFmain w;
        // Nothing is registered yet, so no item inside B51 can open a window.
        QVERIFY(!w.menuItem(QStringLiteral("B51"))->isEnabled());
        registerAllFakes();
        w.refreshAvailability();
        QVERIFY(w.menuItem(QStringLiteral("B51"))->isEnabled());
        // The four items of B51 open only these two windows, so removing both leaves the submenu
        // with nothing to offer.
        for (const char* cls : {"TFxzcd", "TFxzcdi"})
            windows().remove(QString::fromLatin1(cls));
        w.refreshAvailability();
        QVERIFY(!w.menuItem(QStringLiteral("B52"))->isEnabled());
        QVERIFY(!w.menuItem(QStringLiteral("B51"))->isEnabled());
    }

    void toolBar_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("mode");
        // A caption may differ from that of the menu item with the same window and mode, as with
        // the leading blank in ToolButton3.
        QTest::newRow("ToolButton1") << "浏览款号"
                                     << "TFxzkh"
                                     << "LLKH";
        QTest::newRow("ToolButton2") << "浏览订单"
                                     << "TFlldd"
                                     << "";
        QTest::newRow("ToolButton3") << " 新增款号"
                                     << "TFxzkh"
                                     << "XZKH";
        QTest::newRow("ToolButton4") << " 新增订单"
                                     << "TFxzdd"
                                     << "XZDD";
        QTest::newRow("yinfei") << "印 菲"
                                << "TFdyfp"
                                << "";
        QTest::newRow("rufeitiaoma") << "条码入菲"
                                     << "TFtmrf"
                                     << "TMRF";
        QTest::newRow("rufeizhahao") << "扎号入菲"
                                     << "TFtmrf"
                                     << "ZHRF";
        QTest::newRow("rufeishuliang") << "数量入菲"
                                       << "TFslrf"
                                       << "SLRF";
        QTest::newRow("koufeitiaoma") << "条码扣菲"
                                      << "TFtmkf"
                                      << "TMKF";
        QTest::newRow("koufeizhahao") << "扎号扣菲"
                                      << "TFtmkf"
                                      << "ZHKF";
        QTest::newRow("koufeishuliangbt") << "数量扣菲"
                                          << "TFslkf"
                                          << "SLKF";
        QTest::newRow("gongxuchafei") << "明细查菲"
                                      << "TFmxcf"
                                      << "";
    }
    void toolBar() {
        QFETCH(QString, caption);
        QFETCH(QString, window);
        QFETCH(QString, mode);
        const QString name = QString::fromUtf8(QTest::currentDataTag());
        TFmain w;
        QToolButton* b = w.toolButton(name);
        QVERIFY(b);
        QCOMPARE(b->text(), caption);
        // The button was built with an empty registry. Checking this first shows that the refresh
        // below is what enables it.
        QVERIFY(!b->isEnabled());  // nothing registered yet
        registerAllFakes();
        w.refreshAvailability();
        QVERIFY(b->isEnabled());
        state().UserPermission = QString(350, QLatin1Char('1'));
        b->click();
        QCOMPARE(test::openedWindows().size(), 1);
        QCOMPARE(test::openedWindows()[0].windowClass, window);
        // For a button without an expected mode, only the window is checked.
        if (!mode.isEmpty())
            QCOMPARE(test::openedWindows()[0].mode, mode);
    }

    void cutSheetButton_data() {
        QTest::addColumn<char>("style");
        QTest::addColumn<char>("quick");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("bt2");
        // The first flag picks the window together with its mode, and the second picks the text in
        // bt2. The two work independently, so all four combinations are listed.
        QTest::newRow("matrix, new numbering") << '0' << '0' << "TFxzcd"
                                               << "XZCD"
                                               << "新扎";
        QTest::newRow("matrix, continued") << '0' << '1' << "TFxzcd"
                                           << "XZCD"
                                           << "连扎";
        QTest::newRow("list, new numbering") << '1' << '0' << "TFxzcdi"
                                             << "XZCD2"
                                             << "新扎";
        QTest::newRow("list, continued") << '1' << '1' << "TFxzcdi"
                                         << "XZCD2"
                                         << "连扎";
        // Both flags are tested against '0' alone: '2' leads to the list window and a blank to the
        // continued numbering.
        QTest::newRow("other values are not '0'") << '2' << ' ' << "TFxzcdi"
                                                  << "XZCD2"
                                                  << "连扎";
    }
    // ToolButton5 follows the two flags, also when the chosen item is hidden by the flags.
    void cutSheetButton() {
        QFETCH(char, style);
        QFETCH(char, quick);
        QFETCH(QString, window);
        QFETCH(QString, mode);
        QFETCH(QString, bt2);
        state().ConfiguredFlags = QString(100, QLatin1Char('0'));
        // setFlag() changes one character, so the flag string is given its full length before the
        // two positions are set.
        state().setFlag(53, QLatin1Char(style));
        state().setFlag(55, QLatin1Char(quick));
        state().UserPermission = QString(350, QLatin1Char('1'));
        registerAllFakes();
        TFmain w;
        // B52 opens TFxzcd and B53 opens TFxzcdi. With both hidden, the chosen item is a hidden
        // one in every row.
        w.setCommandVisible(QStringLiteral("B52"), false);
        w.setCommandVisible(QStringLiteral("B53"), false);
        w.toolButton(QStringLiteral("ToolButton5"))->click();
        QCOMPARE(test::openedWindows().size(), 1);
        QCOMPARE(test::openedWindows()[0].windowClass, window);
        QCOMPARE(test::openedWindows()[0].mode, mode);
        QCOMPARE(test::openedWindows()[0].bt2, bt2);
    }

    void offlineDevice_data() {
        QTest::addColumn<char>("device");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("prompt");
        // Device '0' opens no window but tells the user where to choose one.
        QTest::newRow("none")
            << '0' << ""
            << "Asterisk: 没有采集器，如您有采集器，请在系统管理->系统配置，选择采集器型号";
        QTest::newRow("phone") << '1' << "TFznsjrf"
                               << "";
        QTest::newRow("OBM-747") << '2' << "TFcjqrf"
                                 << "";
        QTest::newRow("NSL-PT853") << '3' << "TFcjqrfi"
                                   << "";
        // A device value that is not known opens nothing and shows no message either.
        QTest::newRow("unknown") << '7' << ""
                                 << "";
    }
    void offlineDevice() {
        QFETCH(char, device);
        QFETCH(QString, window);
        QFETCH(QString, prompt);
        // While this object exists, messages are recorded in it, and lastMessage() can be read
        // after the click.
        test::ScriptedUi ui;
        state().ConfiguredFlags = QString(100, QLatin1Char('0'));
        state().setFlag(13, QLatin1Char(device));
        state().UserPermission = QString(350, QLatin1Char('1'));
        registerAllFakes();
        TFmain w;
        w.clickItem(QStringLiteral("B109"));
        // Rows without a window must open none at all, so the count is checked before the name.
        QCOMPARE(test::openedWindows().size(), window.isEmpty() ? 0 : 1);
        if (!window.isEmpty())
            QCOMPARE(test::openedWindows()[0].windowClass, window);
        QCOMPARE(ui.lastMessage(), prompt);
    }

    void customerMenus_data() {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("none") << "" << QStringList();
        QTest::newRow("Corvet") << "Corvet制衣厂" << QStringList{"B149"};
        // Blanks around the company name are ignored, and one firm may bring more than one item.
        QTest::newRow("Norvik, blanks") << "  Norvik体育用品公司 " << QStringList{"B248", "B249"};
        QTest::newRow("Balsam") << "Balsam服饰" << QStringList{"B247"};
        QTest::newRow("Zephor") << "Zephor制衣厂" << QStringList{"WFGL_ZP"};
        // Here a longer name still matches, so this firm is recognised by the beginning of the
        // name.
        QTest::newRow("Zephor, longer name") << "Zephor制衣厂二分厂" << QStringList{"WFGL_ZP"};
        // Seven letters and one two-byte character fill bytes 1 to 9, so the last character begins
        // at byte 10.
        QTest::newRow("Marsalo") << "Marsalo针织" << QStringList{"WFGL"};
        // Byte 10 is the lead byte of the last character, and it differs.
        QTest::newRow("Marsalo, other last character") << "Marsalo针线" << QStringList();
        // The firm's first word by itself is not enough.
        QTest::newRow("other firm") << "Balsam" << QStringList();
        // The known name takes 6 + 6 * 2 = 18 bytes, so the next character still falls within the
        // 20 that count and spoils the match.
        QTest::newRow("longer within 20 bytes") << "Norvik体育用品公司分部" << QStringList();
        // The name takes 12 bytes, and the blanks push the x past byte 20, where it no longer
        // counts.
        QTest::newRow("blanks, then more") << "Corvet制衣厂         x" << QStringList{"B149"};
    }
    void customerMenus() {
        QFETCH(QString, company);
        QFETCH(QStringList, shown);
        state().CompanyName = company;
        TFmain w;
        w.applyCustomerMenus();
        // All six names are checked for each company, so a firm that also sees another's menu
        // fails as well.
        for (const QString& name : QStringList{"B149", "B248", "B249", "B247", "WFGL_ZP", "WFGL"})
            QVERIFY2(w.isCommandVisible(name) == shown.contains(name), qPrintable(name));
    }

    void permissions_data() {
        // permissions() runs once for each database engine that these helpers add, because it
        // reads and writes the stored rights.
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Admin sees everything; a short stored string loses every right and is replaced.
    void permissions() {
        QUILLON_TEMP_DB(db);
        test::AccountSetFixture fx(db);
        // One character short of the full 350. As all of them are '1', losing the rights can come
        // only from the length.
        const QString short349(349, QLatin1Char('1'));
        db.conn().exec(QStringLiteral("INSERT INTO KOULING (YongHuMing, Permission) VALUES (?, ?)"),
                       {QStringLiteral("clerk"), short349});

        // Collects all items and buttons that depend on some right, in the program's own table of
        // permissions.
        auto rightItems = [] {
            QStringList names;
            for (const PermissionItem& p : permissionItems())
                names += p.hides;
            return names;
        };
        {
            // ApplyMenuPermissions() is not given a window and has to find the main window itself,
            // so each half of the test keeps its own TFmain in a separate scope.
            TFmain w;
            // Blanks and lower case in the name must not matter: the result has to be the full
            // rights of Admin.
            state().setCurrentUser(QStringLiteral(" admin "));
            // Starting from an empty string, the 350 ones checked below can come only from the
            // call.
            state().UserPermission.clear();
            ApplyMenuPermissions(state().currentUser(), true);
            QCOMPARE(state().UserPermission, QString(350, QLatin1Char('1')));
            for (const QString& name : rightItems())
                QVERIFY2(w.isCommandVisible(name), qPrintable(name));
            // Admin's rights are set in memory and not written to the table, where the value still
            // reads as null.
            QVERIFY(db.conn()
                        .scalar(QStringLiteral(
                            "SELECT Permission FROM KOULING WHERE YongHuMing = 'Admin'"))
                        .isNull());
        }
        {
            TFmain w;
            // The row was stored as "clerk", so finding it from this spelling must not depend on
            // case.
            state().setCurrentUser(QStringLiteral("Clerk"));
            state().UserPermission = short349;
            ApplyMenuPermissions(state().currentUser(), false);
            for (const QString& name : rightItems())
                QVERIFY2(!w.isCommandVisible(name), qPrintable(name));
            // B253 has right 0, so losing every right does not hide it.
            QVERIFY(w.isCommandVisible(QStringLiteral("B253")));
            QCOMPARE(db.conn()
                         .scalar(QStringLiteral(
                             "SELECT Permission FROM KOULING WHERE YongHuMing = 'clerk'"))
                         .toString(),
                     QString(350, QLatin1Char('0')));
            // A hidden item of a forbidden right, clicked from code, opens nothing.
            registerAllFakes();
            // Enables the items, so that the clicks below fail for want of the right and not
            // because the window is unavailable.
            w.refreshAvailability();
            w.clickItem(QStringLiteral("B01"));
            w.toolButton(QStringLiteral("ToolButton3"))->click();
            w.clickItem(QStringLiteral("B52"));
            QVERIFY(test::openedWindows().isEmpty());
            // Items without a right stay usable.
            w.clickItem(QStringLiteral("N2"));
            // N2 has right 0, and its window is the first one opened in this test.
            QCOMPARE(test::openedWindows().size(), 1);
        }
    }

    void oneRightHidesItsItemsAndButtons_data() {
        QTest::addColumn<int>("right");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("1") << 1 << QStringList{"B01", "ToolButton3"};
        QTest::newRow("5") << 5 << QStringList{"B05", "ToolButton4"};
        // One right covers the submenu, the four items inside it and the tool button, six names in
        // all.
        QTest::newRow("51") << 51 << QStringList{"B51", "B52", "B60", "B53", "B61", "ToolButton5"};
        QTest::newRow("55") << 55 << QStringList{"B59", "yinfei"};
        QTest::newRow("112") << 112 << QStringList{"B112", "koufeishuliangbt"};
        QTest::newRow("154") << 154 << QStringList{"B152"};
        QTest::newRow("257") << 257 << QStringList{"B258"};
    }
    void oneRightHidesItsItemsAndButtons() {
        QFETCH(int, right);
        QFETCH(QStringList, hidden);
        TFmain w;
        state().setCurrentUser(QStringLiteral("clerk"));
        // Everything is granted except the right under test, so whatever is hidden afterwards
        // depends on that one.
        state().UserPermission = QString(350, QLatin1Char('1'));
        state().UserPermission[right - 1] = QLatin1Char('0');
        w.applyMenuPermissions();
        // Counting all hidden commands catches items that vanish without being listed. Separators
        // are left out, and so are the items of single firms, which are hidden here because no
        // company name is set.
        int hiddenCount = 0;
        for (const MenuCommand& c : menuCommands())
            if (!c.name.startsWith(QLatin1Char('-')) && !w.isCommandVisible(c.name) &&
                c.firm.isEmpty())
                ++hiddenCount;
        // The tool buttons have a table of their own and are added to the same count.
        for (const ToolCommand& t : toolCommands())
            if (!t.name.startsWith(QLatin1Char('-')) && !w.isCommandVisible(t.name))
                ++hiddenCount;
        QCOMPARE(hiddenCount, hidden.size());
        for (const QString& name : hidden)
            QVERIFY2(!w.isCommandVisible(name), qPrintable(name));
        // The table's right for each hidden item is the same position.
        for (const QString& name : hidden)
            if (const MenuCommand* c = findCommand(name))
                QCOMPARE(c->right, right);
    }

    // The slot reaches the window the command opens, whole, and no window after it.
    void handOverSlot() {
        state().UserPermission = QString(350, QLatin1Char('1'));
        registerAllFakes();
        TFmain w;
        HandOver values;
        values.style = kLongStyle;
        values.order = QStringLiteral("DD20160420-0001");
        values.lay = 12;
        // The values wait in the shared slot until a command is clicked; the command itself takes
        // no values.
        state().setHandOver(values);
        QVERIFY(w.clickCommand(QStringLiteral("B59")));
        QCOMPARE(test::openedWindows().size(), 1);
        QCOMPARE(test::openedWindows()[0].windowClass, QStringLiteral("TFdyfp"));
        QCOMPARE(test::openedWindows()[0].handOver, values);
        // style is optional, hence the dereference. The separate comparison shows that the long
        // text arrives uncut.
        QCOMPARE(*test::openedWindows()[0].handOver.style, kLongStyle);
        // Opening the window has to empty the slot, or the next window would receive values not
        // meant for it.
        QVERIFY(state().handOver().isEmpty());

        // The user's own click opens the window with nothing handed over.
        QVERIFY(w.clickCommand(QStringLiteral("yinfei")));
        QCOMPARE(test::openedWindows().size(), 2);
        QVERIFY(test::openedWindows()[1].handOver.isEmpty());

        // A refused or unknown command leaves nothing behind for a later window.
        state().UserPermission[55 - 1] = QLatin1Char('0');
        state().setHandOver(values);
        // Index 54 is right 55, the one B59 needs. clickCommand() reports the refusal by returning
        // false, and the slot must be empty all the same.
        QVERIFY(!w.clickCommand(QStringLiteral("B59")));
        QVERIFY(state().handOver().isEmpty());
        state().setHandOver(values);
        QVERIFY(!w.clickCommand(QStringLiteral("NoSuchItem")));
        QVERIFY(state().handOver().isEmpty());
        // An ordinary command after the two failures confirms that nothing was kept for it.
        QVERIFY(w.clickCommand(QStringLiteral("B05")));
        QCOMPARE(test::openedWindows().size(), 3);
        QVERIFY(test::openedWindows()[2].handOver.isEmpty());
    }

    void chainedEntry_data() {
        QTest::addColumn<char>("chained");
        QTest::addColumn<char>("sheetStyle");
        QTest::addColumn<bool>("printRight");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QList<bool>>("ran");
        // opened lists the windows in the order they open, while ran holds the results of the
        // chain steps. With chaining off, the first window opens and no step runs.
        QTest::newRow("off") << '0' << '0' << true << QStringList{"TFxzkh"} << QList<bool>{};
        QTest::newRow("matrix sheet")
            << '1' << '0' << true << QStringList{"TFxzkh", "TFxzdd", "TFxzcd", "TFdyfp"}
            << QList<bool>{true, true, true};
        QTest::newRow("list sheet")
            << '1' << '1' << true << QStringList{"TFxzkh", "TFxzdd", "TFxzcdi", "TFdyfp"}
            << QList<bool>{true, true, true};
        // The innermost step fails for want of the right and reports false first. The two outer
        // steps did open their windows, so they still report true.
        QTest::newRow("no right to print tickets")
            << '1' << '0' << false << QStringList{"TFxzkh", "TFxzdd", "TFxzcd"}
            << QList<bool>{false, true, true};
    }
    // Style editor → new order → cutting sheet → ticket printing, each through the main
    // window's command; only ticket printing receives the values, and each step returns once
    // the window it opened has closed.
    void chainedEntry() {
        QFETCH(char, chained);
        QFETCH(char, sheetStyle);
        QFETCH(bool, printRight);
        QFETCH(QStringList, opened);
        QFETCH(QList<bool>, ran);
        state().ConfiguredFlags = QString(100, QLatin1Char('0'));
        state().setFlag(flagpos::ChainedEntry, QLatin1Char(chained));
        // The sheet style decides which of the two cutting windows ToolButton5 opens in the third
        // step.
        state().setFlag(flagpos::CutSheetStyle, QLatin1Char(sheetStyle));
        state().UserPermission = QString(350, QLatin1Char('1'));
        if (!printRight)
            state().UserPermission[55 - 1] = QLatin1Char('0');
        registerAllFakes();

        HandOver values;
        values.style = kLongStyle;
        values.order = QStringLiteral("DD-0001");
        values.lay = 3;
        QList<bool> results;  // innermost first
        // Builds the function that a fake runs once it is open. next and handed are captured by
        // copy because they are gone by the time it runs; results is shared by all steps.
        auto chainTo = [&](const QString& next, const HandOver& handed) {
            return [&results, next, handed](QWidget& window, const WindowContext& context) {
                if (!ChainedEntry())
                    return;
                // The window hides itself before the next one opens, as the chain shows one window
                // at a time.
                window.hide();
                // All records from this position on belong to windows opened during the step,
                // including those of deeper steps. None of them may still be visible once
                // chainInto() has returned.
                const qsizetype before = test::openedWindows().size();
                const bool done = chainInto(context, next, handed);
                for (qsizetype k = before; k < test::openedWindows().size(); ++k)
                    for (QWidget* t : QApplication::topLevelWidgets())
                        QVERIFY2(!t->isVisible() ||
                                     t->objectName() != test::openedWindows()[k].windowClass,
                                 "returned while the next window was open");
                // The result is added only after chainInto() returns, so the deepest step writes
                // first. A failed check above leaves the function before this point, and the list
                // is then too short.
                results << done;
            };
        };
        // Takes the place of the plain fake registered above. This link and the next hand over an
        // empty set of values; the cutting sheet alone passes real ones.
        test::registerFake(QStringLiteral("TFxzkh"), false, chainTo(QStringLiteral("B05"), {}));
        test::registerFake(QStringLiteral("TFxzdd"), false,
                           chainTo(QStringLiteral("ToolButton5"), {}));
        // Both sheets get the same link, since the flag decides which one opens.
        for (const char* sheet : {"TFxzcd", "TFxzcdi"})
            test::registerFake(QString::fromLatin1(sheet), false,
                               chainTo(QStringLiteral("B59"), values));

        TFmain w;
        // This single click runs the whole chain and returns after the last window has closed, so
        // the records are complete below.
        QVERIFY(w.clickCommand(QStringLiteral("B01")));
        QStringList seen;
        for (const test::OpenedWindow& o : test::openedWindows()) {
            seen << o.windowClass;
            // The other windows must have received an empty set, which shows that values do not
            // leak into earlier steps.
            QCOMPARE(o.handOver, o.windowClass == QLatin1String("TFdyfp") ? values : HandOver());
        }
        QCOMPARE(seen, opened);
        QCOMPARE(results, ran);
        QVERIFY(state().handOver().isEmpty());
    }

    // Through a stand-in main window: the click sees the values, and they are gone afterwards.
    void chainIntoHost() {
        // Made while no main window exists, so this context has nowhere to send a command.
        const WindowContext none;
        HandOver values;
        values.order = QStringLiteral("D1");
        {
            // The host must exist before current() is called, because the context picks up the
            // main window of that moment.
            test::FakeMainHost host;
            const WindowContext context = WindowContext::current();
            QVERIFY(chainInto(context, QStringLiteral("B59"), values));
            QCOMPARE(host.clicks.size(), 1);
            QCOMPARE(host.clicks[0].command, QStringLiteral("B59"));
            // The host saw the values during the click, although the slot is already empty when
            // chainInto() returns.
            QCOMPARE(host.clicks[0].handOver, values);
            QVERIFY(state().handOver().isEmpty());
            // A refusal by the host is passed on as false, and the slot is cleared in that case
            // too.
            host.clickResult = false;
            QVERIFY(!chainInto(context, QStringLiteral("B05"), values));
            QVERIFY(state().handOver().isEmpty());
        }
        // Without a main window no click takes place, yet the values must still be removed.
        QVERIFY(!chainInto(none, QStringLiteral("B59"), values));
        QVERIFY(state().handOver().isEmpty());
    }

    // Visibility and rights are separate: an item hidden through setCommandVisible() still runs
    // while its right is granted. In permissions() the same click opens nothing because the right
    // is missing.
    void flagHiddenItemsStillRun() {
        state().UserPermission = QString(350, QLatin1Char('1'));
        registerAllFakes();
        TFmain w;
        for (const char* name : {"B52", "B53", "ToolButton4"})
            w.setCommandVisible(QString::fromLatin1(name), false);
        w.clickItem(QStringLiteral("B53"));
        w.clickToolButton(QStringLiteral("ToolButton4"));
        QCOMPARE(test::openedWindows().size(), 2);
        QCOMPARE(test::openedWindows()[0].windowClass, QStringLiteral("TFxzcdi"));
        QCOMPARE(test::openedWindows()[1].windowClass, QStringLiteral("TFxzdd"));
    }

    void unregisteredWindowsAreDisabled() {
        // Registered before the main window is built, so no refresh is needed.
        test::registerFake(QStringLiteral("TFxzkh"));
        TFmain w;
        QVERIFY(w.menuItem(QStringLiteral("B01"))->isEnabled());
        QVERIFY(!w.menuItem(QStringLiteral("B03"))->isEnabled());
        // Leaving the program and the help text need no registered window, so both items are
        // enabled from the start.
        QVERIFY(w.menuItem(QStringLiteral("B259"))->isEnabled());
        QVERIFY(w.menuItem(QStringLiteral("B302"))->isEnabled());
        QVERIFY(!w.toolButton(QStringLiteral("ToolButton2"))->isEnabled());
        // This button opens one of two cutting windows, and neither is registered.
        QVERIFY(!w.toolButton(QStringLiteral("ToolButton5"))->isEnabled());
        // With all rights granted, only the missing window can stop the click.
        state().UserPermission = QString(350, QLatin1Char('1'));
        w.clickItem(QStringLiteral("B03"));
        QVERIFY(test::openedWindows().isEmpty());
    }

    // A window that is not a dialog is shown modally too, also when it deletes itself.
    void plainWidgetWindow() {
        state().UserPermission = QString(350, QLatin1Char('1'));
        int shown = 0;
        windows().add(QStringLiteral("TFsckh"), [&shown](const WindowContext&) -> QWidget* {
            auto* w = new QWidget;
            // The window deletes itself when it closes, so the code that shows it must not touch
            // it afterwards.
            w->setAttribute(Qt::WA_DeleteOnClose);
            // A zero timer fires once an event loop runs, here the one that keeps the window
            // modal. Without the close() in it the click would never return. Naming w as the
            // context drops the call if w is destroyed first.
            QTimer::singleShot(0, w, [w, &shown] {
                if (w->isVisible())
                    ++shown;
                w->close();
            });
            return w;
        });
        TFmain w;
        w.clickItem(QStringLiteral("B03"));
        // The window was visible exactly once, and clickItem() came back only after it had closed.
        QCOMPARE(shown, 1);
    }

    void ownerAndModeless() {
        state().UserPermission = QString(350, QLatin1Char('1'));
        registerAllFakes();
        // Registered again with true, this fake stays open until the test closes it, unlike the
        // others.
        test::registerFake(QStringLiteral("TFqxpz"), true);
        TFmain w;
        w.clickItem(QStringLiteral("B104"));
        w.clickItem(QStringLiteral("B105"));
        QCOMPARE(test::openedWindows().size(), 2);
        // B104 opens its window with the main window as owner, while the next item opens one
        // without an owner.
        QVERIFY(test::openedWindows()[0].ownedByMain);
        QVERIFY(!test::openedWindows()[1].ownedByMain);
        // The permission window runs without modality while the main window waits disabled.
        w.clickItem(QStringLiteral("B252"));
        // The window may open after clickItem() has returned, so the check waits while events are
        // handled.
        QTRY_COMPARE(test::openedWindows().size(), 3);
        QVERIFY(!w.isEnabled());
        QWidget* perm = nullptr;
        // A fake carries its window class as object name, which is how it is found among the
        // top-level windows.
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->objectName() == QLatin1String("TFqxpz"))
                perm = t;
        QVERIFY(perm);
        perm->close();
        // Closing the permission window has to give the main window back to the user, again
        // possibly a moment later.
        QTRY_VERIFY(w.isEnabled());
    }

    // The help file is found beside the program, wherever the program was started from.
    void helpFile() {
        test::ScriptedUi ui;
        QTemporaryDir dir;
        // Points the program folder to an empty directory, so the first click cannot find a help
        // file.
        paths::setProgramDir(dir.path(), false);
        TFmain w;
        w.clickItem(QStringLiteral("B302"));
        QCOMPARE(ui.lastMessage(), QStringLiteral("Asterisk: 帮助文件没有找到"));
        QFile help(dir.filePath(QStringLiteral("帮助.CHM")));
        // An empty file is enough, because it only has to exist; opening it is left to the
        // scripted Ui.
        QVERIFY(help.open(QIODevice::WriteOnly));
        help.close();
        // Drops the earlier message, so that the check below speaks for the second click alone.
        ui.shown.clear();
        w.clickItem(QStringLiteral("B302"));
        QVERIFY(ui.shown.isEmpty());
        QCOMPARE(ui.openedFiles, QStringList{help.fileName()});
        // The temporary directory vanishes with this test, so later tests must not keep using it
        // as the program folder.
        paths::setProgramDir({});
    }

    void statusBarFollowsTheLogin() {
        // Built before anything is known about the user. The panels have to follow the shared
        // state without a call to the window.
        TFmain w;
        QCOMPARE(w.statusText(0), QStringLiteral("当前用户："));
        state().CurrentDBName = QStringLiteral("一车间");
        state().setCurrentUser(QStringLiteral("张三"));
        state().setWorkingDate(QStringLiteral("2026-12-17"));
        QCOMPARE(w.statusText(1), QStringLiteral("张三"));
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("AccountSetPanel"))->text(),
                 QStringLiteral("账套：一车间"));
        QCOMPARE(w.statusText(2), QStringLiteral("2026-12-17"));
        w.setMessagePanel(QStringLiteral("消息： 服务器备份路径：/srv/backup"));
        QCOMPARE(w.statusText(4), QStringLiteral("消息： 服务器备份路径：/srv/backup"));
        w.setProgress(3, 10);
        QCOMPARE(w.progressBar()->value(), 3);
        QCOMPARE(w.progressBar()->maximum(), 10);
        // The main window is never shown here, so isVisible() would be false in any case.
        // isHidden() tells whether the bar itself was hidden.
        QVERIFY(!w.progressBar()->isHidden());
        // A maximum of 0 ends the display and hides the bar.
        w.setProgress(0, 0);
        QVERIFY(w.progressBar()->isHidden());
        // The window makes itself known when it is built, both as the main form and as the host
        // that runs commands for other windows.
        QCOMPARE(Fmain(), &w);
        QCOMPARE(mainHost(), static_cast<MainHost*>(&w));
    }

    // The window never grows beyond the screen, and sits centred at the top.
    void fitToScreen() {
        TFmain w;
        const QRect screen = w.screen()->geometry();
        // Asks for 300 pixels too many each way. The width is cut to the screen, and the height to
        // 29 pixels less than the screen.
        w.resizeMain(screen.width() + 300, screen.height() + 300);
        QCOMPARE(w.width(), screen.width());
        QCOMPARE(w.height(), screen.height() - 29);
        QCOMPARE(w.y(), screen.top());
        // A width that fits is kept. The odd remainder of 101 fixes the rounding: 101 / 2 = 50
        // pixels stay free on the left and 51 on the right.
        w.resizeMain(screen.width() - 101, 200);
        QCOMPARE(w.size(), QSize(screen.width() - 101, 200));
        QCOMPARE(w.x(), screen.left() + 101 / 2);
    }

    void firstShowRunsTheLogin() {
        FixedLogin refused(false);
        setLoginRunner(&refused);
        {
            // The scope ends this window before the second login runner and main window come into
            // play.
            TFmain w;
            w.show();
            // A refused login keeps the window from appearing, although show() was called.
            QVERIFY(!w.isVisible());
            QCOMPARE(refused.runs, 1);
        }
        FixedLogin accepted(true);
        setLoginRunner(&accepted);
        state().Conn.AppTitle = QStringLiteral("某某制衣厂");
        TFmain w;
        // The setting is already filled, but it must not show before the login has succeeded.
        QCOMPARE(w.windowTitle(), QStringLiteral("Quillon"));
        w.show();
        // After the login the caption is the Title setting as read at start.
        QCOMPARE(w.windowTitle(), QStringLiteral("某某制衣厂"));
        // Showing the window again must neither pick up this change nor ask for a second login, so
        // the run count stays at 1.
        state().Conn.AppTitle = QStringLiteral("changed later");
        w.hide();
        w.show();
        QVERIFY(w.isVisible());
        QCOMPARE(accepted.runs, 1);
        QCOMPARE(w.windowTitle(), QStringLiteral("某某制衣厂"));
        w.close();
        // The start that first writes the Title shows an empty caption.
        state().Conn.AppTitle.clear();
        // A new window is needed, because each one reads the title at its start and runs the login
        // only when first shown.
        TFmain first;
        first.show();
        QCOMPARE(first.windowTitle(), QString());
        state().Conn = {};
    }

    // Start-up leaves exactly one window: the main window, shown.
    void startUp() {
        FixedLogin accepted(true);
        setLoginRunner(&accepted);
        auto w = startMainWindow();
        QVERIFY(w->isVisible());
        QCOMPARE(accepted.runs, 1);
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Quillon"));
        // Carries out deletions that would otherwise wait for the event loop, so that only windows
        // meant to stay are left to be listed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList shown;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible())
                shown << t->objectName();
        // Comparing the whole list, and not just looking for the main window, reveals a second
        // window left open.
        QCOMPARE(shown, QStringList{QStringLiteral("Fmain")});
    }

    void backgroundPicture() {
        QTemporaryDir dir;
        paths::setProgramDir(dir.path());
        {
            TFmain w;
            w.show();
            // Without the wallbmp folder there is no picture, and this must not keep the window
            // from showing.
            QVERIFY(w.background().isNull());
            w.grab();  // paints nothing without a picture
        }
        QDir(dir.path()).mkdir(QStringLiteral("wallbmp"));
        // Far smaller than the window, so a single copy could not cover it. The uncompressed BMP
        // keeps the colour exact.
        QImage tile(16, 8, QImage::Format_RGB32);
        tile.fill(QColor(10, 200, 30));
        QVERIFY(tile.save(dir.filePath(QStringLiteral("wallbmp/back.bmp")), "BMP"));
        TFmain w;
        w.show();
        QCOMPARE(w.background().size(), QSize(16, 8));
        const QImage shot = w.centralWidget()->grab().toImage();
        // The bottom right pixel has the tile's colour, so the picture reaches the far corner and
        // is not drawn just once at the top left.
        QCOMPARE(QColor(shot.pixel(shot.width() - 1, shot.height() - 1)), QColor(10, 200, 30));
        paths::setProgramDir({});
    }

    void sharedObjects() {
        // Each pair is a column and its text. They are set before the window is built, which
        // copies them into row 2 of its grid.
        state().LeiMingRow2 = {{0, QStringLiteral("单位编号")}, {100, QStringLiteral("11")}};
        TFmain w;
        w.show();
        // The panel and the grid exist but stay hidden even while the main window is shown.
        QVERIFY(w.scalePanel()->isHidden());
        QCOMPARE(w.scalePanel()->objectName(), QStringLiteral("ScalePanel"));
        QVERIFY(w.leiMingGrid()->isHidden());
        QCOMPARE(w.leiMingGrid()->item(2, 0)->text(), QStringLiteral("单位编号"));
        // Column 100 must exist, so the grid needs at least 101 columns.
        QCOMPARE(w.leiMingGrid()->item(2, 100)->text(), QStringLiteral("11"));
        QVERIFY(w.findChild<QProgressBar*>(QStringLiteral("ProgressBar1")));
    }
};

QUILLON_TEST(MainMenuTest);
#include "tst_mainwindow.moc"
