/*
 * Builds the "파일 관리" page: a screen column with a titled app bar above one SavedDataList, which
 * takes all remaining height.
 */
#include "view/bt_data_list.h"

#include <QVBoxLayout>

#include "view/tab_data_list.h"
#include "view/widgets/page.h"
#include "view/widgets/senvix_app_bar.h"

BtDataListScreen::BtDataListScreen(Navigator& nav, QWidget* parent) : Screen(nav, parent) {
  setObjectName(QStringLiteral("BtDataListScreen"));
  QVBoxLayout* col = screenColumn(this);
  col->addWidget(new CustomAppBar(QStringLiteral("파일 관리")));
  // Stretch factor 1 on the next line gives the list every pixel the app bar leaves free.
  list_ = new SavedDataList(nav, SavedDataList::Variant{true, UploadReload::firstUser,
                                                        QStringLiteral("Upload processing")});
  col->addWidget(list_, 1);
}
