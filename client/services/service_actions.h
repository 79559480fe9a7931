#pragma once
// The handlers the service page records name. Each runs synchronously on the
// GUI thread and tells its outcome in the page's result box or a message box.

#include "client/services/service_page.h"

// The fetch button of every page: a free access code from the code distributor
// into the page's code box, or, when none comes, the manual-claim QR image in
// the picture box.
std::optional<std::string> fetch_access_code(MainWindow& window, const ServicePage& page,
                                             const ServiceContext& context);

std::optional<std::string> panda_get_qr_code(MainWindow& window, const ServicePage& page,
                                             const ServiceContext& context);
std::optional<std::string> star_get_qr_code(MainWindow& window, const ServicePage& page, const ServiceContext& context);
std::optional<std::string> piggy_get_qr_code(MainWindow& window, const ServicePage& page,
                                             const ServiceContext& context);
std::optional<std::string> piggy_query_code_status(MainWindow& window, const ServicePage& page,
                                                   const ServiceContext& context);
