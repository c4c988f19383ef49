#pragma once
#include <string>

namespace th {

// What the attribution layer learnt about the install, carried by every
// analytics session (shared, so later answers are included).
struct AttributionData {
    bool is_init = false;
    std::string advertising_id;
    std::string ad_network;
    std::string campaign_id;
    std::string campaign_name;
    std::string site_id;
    std::string referrer;
    std::string deferred_deeplink_url;
    bool clicked_attribution_link = false;
    bool is_first_session = false;
};

} // namespace th
