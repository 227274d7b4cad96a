// The Tools menu's router switches, "Keep jobs whose send failed" and
// "Deliver to the others when a copy or hand-off fails": each shows the
// router's stored value and stores a change at once, only with the rights to.
#include <QAction>
#include <QMenu>
#include <QTest>

#include "form_fixture.h"
#include "gui_test_support.h"
#include "support/platform/registry.h"
#include "support/router_settings.h"

using setup_test::FormFixture;
using setup_test::Texts;

namespace {

// The stored DWORD, or -1 when there is none.
long long Stored(const char* name) {
  platform::RegistryKey key;
  uint32_t value = 0;
  if (platform::RegistryKey::Open(kRouterSettingsKey, key) != 0) return -1;
  if (key.QueryDword(name, value) != 0) return -1;
  return value;
}

struct Switch {
  const char* value;
  QAction* setup::TForm1::*item;
};
const Switch kSwitches[] = {{kKeepFailedSendsValue, &setup::TForm1::Keepfailedsends1},
                            {kDeliverPastFailuresValue, &setup::TForm1::Deliverpastfailures1}};

}  // namespace

class KeepFailedSendsTest : public QObject {
  Q_OBJECT

 private slots:
  void theItemShowsWhatIsStored();
  void aClickStoresTheSettingAtOnce();
  void withoutRightsNothingIsStored();
};

void KeepFailedSendsTest::theItemShowsWhatIsStored() {
  for (const Switch& item : kSwitches) {
    for (const int stored : {-1, 0, 1}) {
      FormFixture f;
      if (stored >= 0) QCOMPARE(WriteRouterSwitch(item.value, stored == 1), 0L);
      setup::TForm1& form = f.Create();
      QAction* action = form.*item.item;
      QVERIFY(action->isCheckable());
      QCOMPARE(action->isChecked(), stored == 1);
      QVERIFY(form.Tools1->actions().contains(action));
      // A change made elsewhere shows after a refresh.
      QCOMPARE(WriteRouterSwitch(item.value, stored != 1), 0L);
      form.BitBtnRefrClick();
      QCOMPARE(action->isChecked(), stored != 1);
    }
  }
}

void KeepFailedSendsTest::aClickStoresTheSettingAtOnce() {
  for (const Switch& item : kSwitches) {
    FormFixture f;
    setup::TForm1& form = f.Create();
    f.Show();
    QAction* action = form.*item.item;
    action->trigger();
    QVERIFY(action->isChecked());
    QCOMPARE(Stored(item.value), 1LL);
    action->trigger();
    QVERIFY(!action->isChecked());
    QCOMPARE(Stored(item.value), 0LL);
    QCOMPARE(Texts(f.messages), QStringList());
  }
}

void KeepFailedSendsTest::withoutRightsNothingIsStored() {
  for (const Switch& item : kSwitches) {
    FormFixture f;
    setup::TForm1& form = f.Create(false);
    f.Show();
    f.messages.clear();
    QAction* action = form.*item.item;
    action->trigger();
    QCOMPARE(Texts(f.messages), QStringList{"Needs administrator privileges to save registry!"});
    QVERIFY(!action->isChecked());
    QCOMPARE(Stored(item.value), -1LL);
  }
}

int main(int argc, char** argv) {
  KeepFailedSendsTest tests;
  return setup_test::RunGuiTests(argc, argv, tests);
}

#include "keep_failed_sends_test.moc"
