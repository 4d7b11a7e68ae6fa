// The quick connect window: the history it shows and writes, pasted and
// dropped addresses, the host name warning, deleting entries, the port
// field and the start-up switch.

#include "viewsGuiApp.h"

#include "hosts/QuickHosts.h"
#include "store/MainConfig.h"
#include "ui/HostEditorPages.h"
#include "ui/PortEdit.h"
#include "ui/QuickConnectForm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using guitest::WhenModal;

class QuickConnectTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string dataDir = dir.path().toStdString();
    TMainConfig config{dataDir};

    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        config.SetAnonymousEmail("guest@example.net");
    }

    static THost Entry(const std::string& hostname, int port)
    {
        THost host{THostDefaults{}};
        host.CommonName = hostname;
        host.Hostname = hostname;
        host.Port = port;
        host.Username = "user-" + hostname;
        host.Password = "pw";
        return host;
    }

    /// The history as the file holds it now.
    std::vector<THost> StoredHistory() const
    {
        TQuickHosts reread(dataDir);
        std::vector<THost> hosts;
        for (const auto& entry : reread.Items())
            hosts.push_back(*entry);
        return hosts;
    }
};

TEST_F(QuickConnectTest, ConnectRecordsServerAndReopeningShowsItWithItsHostID)
{
    TQuickHosts history(dataDir);
    std::string id;
    {
        TQuickConnectForm form(config, history);
        THostEditorPages& pages = form.Pages();
        EXPECT_EQ(form.PreviousHosts()->count(), 1);
        EXPECT_EQ(pages.HostIDLabel()->text(), "Host-ID: N/A");
        pages.HostnameEdit()->setText("ftp.example.org");
        pages.PortEdit()->setText("2121");
        pages.UsernameEdit()->setText("bob");
        pages.PasswordEdit()->setText("secret");
        pages.RemoteDirEdit()->setText("/pub/");
        form.ConnectClicked();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(form.Host().CommonName, "ftp.example.org");
        EXPECT_EQ(form.Host().Port, 2121);
        id = form.Host().HostID;
    }
    std::vector<THost> stored = StoredHistory();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].HostID, id);
    EXPECT_EQ(stored[0].Username, "bob");
    EXPECT_EQ(stored[0].Password, "secret");
    EXPECT_EQ(stored[0].InitialRemoteDirectory, "/pub/");
    EXPECT_EQ(config.LastQuickConnectedHostID(), id);

    // Opened again: the same server with its host ID; connecting updates
    // that entry instead of adding one.
    TQuickConnectForm again(config, history);
    EXPECT_EQ(again.PreviousHosts()->currentIndex(), 1);
    EXPECT_EQ(again.Pages().HostnameEdit()->text(), "ftp.example.org");
    EXPECT_EQ(again.Pages().PortEdit()->text(), "2121");
    EXPECT_EQ(again.Pages().HostIDLabel()->text(), QString::fromStdString("Host-ID: " + id));
    EXPECT_TRUE(again.DeleteAction()->isEnabled());
    again.Pages().PortEdit()->setText("2200");
    again.ConnectClicked();
    stored = StoredHistory();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].HostID, id);
    EXPECT_EQ(stored[0].Port, 2200);
}

TEST_F(QuickConnectTest, BlankItemAfterAnEntryMakesANewEntryAndLeavesTheChosenOne)
{
    TQuickHosts history(dataDir);
    const THost first = Entry("one.example", 21);
    history.AddOrUpdate(first);
    TQuickConnectForm form(config, history);
    ASSERT_EQ(form.PreviousHosts()->count(), 2);
    EXPECT_EQ(form.PreviousHosts()->currentIndex(), 0); // no last quick connection yet
    form.PreviousHosts()->setCurrentIndex(1);
    EXPECT_EQ(form.Pages().UsernameEdit()->text(), "user-one.example");
    form.PreviousHosts()->setCurrentIndex(0);
    EXPECT_TRUE(form.Pages().HostnameEdit()->text().isEmpty());
    EXPECT_TRUE(form.Pages().UsernameEdit()->text().isEmpty());
    EXPECT_EQ(form.Pages().HostIDLabel()->text(), "Host-ID: N/A");
    EXPECT_FALSE(form.DeleteAction()->isEnabled());
    form.Pages().HostnameEdit()->setText("two.example");
    form.Pages().PortEdit()->setText("x"); // not a number: port 21
    form.ConnectClicked();

    const std::vector<THost> stored = StoredHistory();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].HostID, first.HostID);
    EXPECT_EQ(stored[0].Hostname, "one.example");
    EXPECT_EQ(stored[0].Username, "user-one.example");
    EXPECT_EQ(stored[1].Hostname, "two.example");
    EXPECT_EQ(stored[1].Port, 21);
    EXPECT_NE(stored[1].HostID, first.HostID);
    EXPECT_EQ(config.LastQuickConnectedHostID(), stored[1].HostID);
}

TEST_F(QuickConnectTest, PastedAndDroppedAddressesFillTheForm)
{
    struct Case {
        const char* text;
        bool drop;
        const char* hostname, *port, *user, *password, *remote;
        bool anonymous;
    };
    const Case cases[] = {
        {"ftp://ftp.example.org/pub/linux/", false, "ftp.example.org", "", "anonymous", "guest@example.net", "/pub/linux/", true},
        {"FTP://bob:s%40cret@files.example:2121/home/bob/", false, "files.example", "2121", "bob", "s@cret", "/home/bob/", false},
        {"ftp://anonymous:me@mirror.example/", false, "mirror.example", "", "anonymous", "guest@example.net", "/", true},
        {"ftp://ftp.example.org/pub/", true, "ftp.example.org", "", "", "", "/pub/", false},
    };
    TQuickHosts history(dataDir);
    history.AddOrUpdate(Entry("old.example", 990));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TQuickConnectForm form(config, history);
        form.PreviousHosts()->setCurrentIndex(1);
        if (c.drop) {
            QMimeData data;
            data.setText(QString::fromLatin1(c.text));
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&form, &enter);
            EXPECT_TRUE(enter.isAccepted());
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&form, &drop);
        } else {
            QApplication::clipboard()->setText(QString::fromLatin1(c.text));
            form.Paste();
        }
        const THostEditorPages& pages = form.Pages();
        EXPECT_EQ(form.PreviousHosts()->currentIndex(), 0);
        EXPECT_EQ(pages.HostnameEdit()->text(), c.hostname);
        EXPECT_EQ(pages.PortEdit()->text(), c.port);
        EXPECT_EQ(pages.UsernameEdit()->text(), c.user);
        EXPECT_EQ(pages.PasswordEdit()->text(), c.password);
        EXPECT_EQ(pages.RemoteDirEdit()->text(), c.remote);
        EXPECT_EQ(pages.AnonymousBox()->isChecked(), c.anonymous);
        EXPECT_EQ(pages.UsernameEdit()->isEnabled(), !c.anonymous);
        EXPECT_EQ(pages.PasswordEdit()->echoMode(), c.anonymous ? QLineEdit::Normal : QLineEdit::Password);
        EXPECT_EQ(pages.HostIDLabel()->text(), "Host-ID: N/A");
    }
}

TEST_F(QuickConnectTest, OtherTextIsPastedIntoTheFocusedFieldOrRefusedOnDrop)
{
    TQuickHosts history(dataDir);
    TQuickConnectForm form(config, history);
    form.show();
    QApplication::setActiveWindow(&form);
    QLineEdit* user = form.Pages().UsernameEdit();
    user->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return form.focusWidget() == user; }, 5000));
    QApplication::clipboard()->setText("http://www.example.org/");
    QTest::keyClick(user, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(user->text(), "http://www.example.org/");
    EXPECT_TRUE(form.Pages().HostnameEdit()->text().isEmpty());

    // Ctrl+V in a field with an ftp address fills the whole form.
    QApplication::clipboard()->setText("ftp://ftp.example.org/");
    QTest::keyClick(user, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form.Pages().HostnameEdit()->text(), "ftp.example.org");

    QMimeData data;
    data.setText("sftp://ftp.example.org/");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(QuickConnectTest, ConnectWithoutHostnameWarnsAndStaysOpen)
{
    TQuickHosts history(dataDir);
    history.AddOrUpdate(Entry("kept.example", 21));
    TQuickConnectForm form(config, history);
    form.show();
    QString warning;
    WhenModal([&warning](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            warning = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    form.ConnectClicked();
    EXPECT_EQ(warning,
              "You haven't entered a hostname. Please enter a hostname and try again, or press Cancel.");
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(StoredHistory().size(), 1u);
    EXPECT_TRUE(config.LastQuickConnectedHostID().empty());
}

TEST_F(QuickConnectTest, DeletingAnEntryShowsTheOneBeforeIt)
{
    TQuickHosts history(dataDir);
    const THost first = Entry("first.example", 21);
    const THost second = Entry("second.example", 22);
    history.AddOrUpdate(first);
    history.AddOrUpdate(second);
    config.SetLastQuickConnectedHostID(second.HostID);

    TQuickConnectForm form(config, history);
    ASSERT_EQ(form.PreviousHosts()->currentIndex(), 2);
    form.DeleteEntry();
    EXPECT_EQ(form.PreviousHosts()->count(), 2);
    EXPECT_EQ(form.PreviousHosts()->currentIndex(), 1);
    EXPECT_EQ(form.Pages().HostnameEdit()->text(), "first.example");
    form.DeleteEntry();
    EXPECT_EQ(form.PreviousHosts()->count(), 1);
    EXPECT_EQ(form.PreviousHosts()->currentIndex(), 0);
    EXPECT_TRUE(form.Pages().HostnameEdit()->text().isEmpty());
    EXPECT_EQ(form.Pages().HostIDLabel()->text(), "Host-ID: N/A");
    EXPECT_FALSE(form.DeleteAction()->isEnabled());
    EXPECT_TRUE(StoredHistory().empty());
}

TEST_F(QuickConnectTest, PortFieldTakesDigitsOnlyAndWarnsWithABalloon)
{
    TQuickHosts history(dataDir);
    TQuickConnectForm form(config, history);
    form.show();
    TPortEdit* port = form.Pages().PortEdit();
    QTest::keyClicks(port, "2a");
    EXPECT_EQ(port->text(), "2");
    ASSERT_NE(port->VisibleBalloon(), nullptr);
    EXPECT_TRUE(port->VisibleBalloon()->text().contains("Value must be an integer"));
    QTest::keyClick(port, Qt::Key_1);
    EXPECT_EQ(port->text(), "21");
    EXPECT_EQ(port->VisibleBalloon(), nullptr);
    QTest::keyClick(port, Qt::Key_Backspace);
    EXPECT_EQ(port->text(), "2");

    // A pasted non-number is refused as well.
    QApplication::clipboard()->setText("8x");
    port->clear();
    port->paste();
    EXPECT_TRUE(port->text().isEmpty());
}

TEST_F(QuickConnectTest, StartupSwitchIsWrittenOnEveryClose)
{
    TQuickHosts history(dataDir);
    config.SetShowHostManagerOnStartup(true);
    {
        TQuickConnectForm form(config, history);
        EXPECT_FALSE(form.ShowOnStartupBox()->isChecked());
        form.ShowOnStartupBox()->setChecked(true);
        form.show();
        QTest::keyClick(&form, Qt::Key_Escape);
        EXPECT_EQ(form.result(), QDialog::Rejected);
    }
    EXPECT_TRUE(config.ShowQuickConnectOnStartup());
    EXPECT_FALSE(config.ShowHostManagerOnStartup());
    EXPECT_TRUE(StoredHistory().empty());
}

} // namespace
