#pragma once
// The handlers of the service pages' buttons. Each runs synchronously on the
// GUI thread and tells its outcome in the page's result box or a message box.

#include "client/window/main_window.h"

void star_get_qr_code(MainWindow& window);         // 按钮_获取二维码_星星
void piggy_get_qr_code(MainWindow& window);        // 按钮_获取二维码_小猪
void piggy_query_code_status(MainWindow& window);  // 按钮_查询权限码_小猪
void panda_get_qr_code(MainWindow& window);        // 按钮_获取二维码_熊猫

// 按钮_获取权限码_熊猫, 按钮_获取权限码_星星 and 按钮_获取权限码_小猪.
void panda_fetch_access_code(MainWindow& window);
void star_fetch_access_code(MainWindow& window);
void piggy_fetch_access_code(MainWindow& window);
