// What assistive technology hears of the window: every control's accessible name, in the language
// of the window's catalogue. Most names are texts the window already shows (a box's label, a list's
// heading, a page's title); the catalogue's section "Accessible" names what shows no text.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>

#include <utility>

#include "catalogue/message_catalogue.h"
#include "form/form1.h"
#include "widgets/lead_view.h"
#include "widgets/panel.h"
#include "widgets/track_bar.h"
#include "widgets/up_down.h"

namespace pv {

using namespace Qt::Literals::StringLiterals;

void TForm1::ApplyAccessibleNames() {
  // A control alone under a heading has it as its label; the groups that a heading opens take its
  // caption as their name.
  const std::pair<QWidget*, TPanel*> headed[] = {{cbEffect, Panel19},
                                                 {cbDither, Panel18},
                                                 {Memo1, Panel14},
                                                 {FontList, Panel16},
                                                 {LeadFontView, Panel15}};
  for (const auto& [control, heading] : headed) heading->setBuddy(control);
  for (const auto& [group, heading] : {std::pair<QWidget*, const TPanel*>{LeadColorView, Panel29},
                                       {LeadMonoView, Panel30},
                                       {Panel11, Panel28},
                                       {Panel20, Panel21}})
    group->setAccessibleName(heading->Caption());

  // A label names the box, list or slider it is the buddy of.
  for (const QLabel* label : findChildren<QLabel*>()) {
    if (QWidget* buddy = label->buddy(); buddy != nullptr) buddy->setAccessibleName(label->text());
  }
  LeadEfColorView->setAccessibleName(Label8->text());
  LeadEfMonoView->setAccessibleName(Label9->text());

  // Page titles carry padding for their look; their names do not.
  QTabBar* tabs = PageControl1->tabBar();
  for (int i = 0; i < PageControl1->count(); ++i) {
    const QString title = PageControl1->tabText(i).trimmed();
    tabs->setAccessibleTabName(i, title);
    PageControl1->widget(i)->setAccessibleName(title);
  }
  LeadInView->setAccessibleName(TabSheet1->accessibleName());

  // What shows no text of its own.
  const MessageCatalogue catalogue(CompanionPath(u".MSG"_s));
  const auto text = [&catalogue](const QString& key) { return catalogue.text(u"Accessible"_s, key); };
  tbInFrame->setAccessibleName(text(u"tbInFrame"_s));
  tbOutPre->setAccessibleName(text(u"tbOutPre"_s));
  tbEffect->setAccessibleName(text(u"tbEffect"_s));
  Panel1->setAccessibleName(text(u"Panel1"_s));
  for (QLabel* logo : {Image1, Image1_2, Image1_3}) logo->setAccessibleName(text(u"Logo"_s));
  for (TUpDown* upDown : {udGetFrm, udFont}) upDown->SetArrowNames(text(u"StepUp"_s), text(u"StepDown"_s));
  WorkProgressBar->setAccessibleName(text(u"WorkProgressBar"_s));
  StatusBar1->setAccessibleName(text(u"StatusBar1"_s));
  // A list's drop-down is named as its box; scroll bars by their direction.
  for (QComboBox* box : findChildren<QComboBox*>()) box->view()->setAccessibleName(box->accessibleName());
  for (QScrollBar* bar : findChildren<QScrollBar*>())
    bar->setAccessibleName(text(bar->orientation() == Qt::Horizontal ? u"ScrollAcross"_s : u"ScrollDown"_s));
}

}  // namespace pv
