#include <gtest/gtest.h>

#include "base/url.h"

namespace base {
namespace {

struct CrackCase {
    std::u16string url;
    UrlScheme scheme;
    std::u16string host;
    std::uint16_t port;
    std::u16string path;
    std::u16string extra;
};

TEST(CrackUrl, SplitsTheUrlAsWritten) {
    const CrackCase cases[] = {
        {u"https://api.weather.gov/points/40.76,-111.89", UrlScheme::https, u"api.weather.gov", 443,
         u"/points/40.76,-111.89", u""},
        {u"https://aviationweather.gov/api/data/pirep?bbox=31,-125&age=3", UrlScheme::https,
         u"aviationweather.gov", 443, u"/api/data/pirep", u"?bbox=31,-125&age=3"},
        {u"https://api.weather.gov:8443/a?b#c", UrlScheme::https, u"api.weather.gov", 8443, u"/a",
         u"?b#c"},
        {u"https://api.weather.gov/a#frag", UrlScheme::https, u"api.weather.gov", 443, u"/a",
         u"#frag"},
        {u"http://api.weather.gov/a", UrlScheme::http, u"api.weather.gov", 80, u"/a", u""},
        {u"HTTPS://API.Weather.gov/a", UrlScheme::https, u"API.Weather.gov", 443, u"/a", u""},
        {u"https://api.weather.gov./a", UrlScheme::https, u"api.weather.gov.", 443, u"/a", u""},
        {u"https://user:secret@api.weather.gov/a", UrlScheme::https, u"api.weather.gov", 443, u"/a",
         u""},
        {u"https://api.weather.gov", UrlScheme::https, u"api.weather.gov", 443, u"", u""},
    };
    for (const auto& c : cases) {
        const auto cracked = crack_url_portably(c.url);
        ASSERT_TRUE(cracked.has_value());
        EXPECT_EQ(cracked->scheme, c.scheme);
        EXPECT_EQ(cracked->host, c.host);
        EXPECT_EQ(cracked->port, c.port);
        EXPECT_EQ(cracked->path, c.path);
        EXPECT_EQ(cracked->extra, c.extra);
    }
}

TEST(CrackUrl, RefusesWhatCannotBeCracked) {
    for (const std::u16string url :
         {u"", u"api.weather.gov/points", u"ftp://api.weather.gov/x", u"https:///path",
          u"https://api.weather.gov:99999/", u"https://api.weather.gov:12a/"}) {
        EXPECT_FALSE(crack_url_portably(url).has_value());
    }
}

// A redirect's Location against the URL that answered it; the fragment is never kept, as it is
// never sent.
TEST(ResolveReference, ResolvesAsUriReferencesDo) {
    const std::u16string base = u"http://a/b/c/d;p?q";
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"g:h", u"g:h"},
        {u"g", u"http://a/b/c/g"},
        {u"./g", u"http://a/b/c/g"},
        {u"g/", u"http://a/b/c/g/"},
        {u"/g", u"http://a/g"},
        {u"//g", u"http://g"},
        {u"//g/x/../y?z#f", u"http://g/y?z"},
        {u"?y", u"http://a/b/c/d;p?y"},
        {u"g?y", u"http://a/b/c/g?y"},
        {u"#s", u"http://a/b/c/d;p?q"},
        {u"g#s", u"http://a/b/c/g"},
        {u";x", u"http://a/b/c/;x"},
        {u"", u"http://a/b/c/d;p?q"},
        {u".", u"http://a/b/c/"},
        {u"./", u"http://a/b/c/"},
        {u"..", u"http://a/b/"},
        {u"../g", u"http://a/b/g"},
        {u"../..", u"http://a/"},
        {u"../../../g", u"http://a/g"},
        {u"/./g", u"http://a/g"},
        {u"/../g", u"http://a/g"},
        {u"g.", u"http://a/b/c/g."},
        {u"..g", u"http://a/b/c/..g"},
        {u"./../g", u"http://a/b/g"},
        {u"g;x=1/../y", u"http://a/b/c/y"},
        {u"g?y/./x", u"http://a/b/c/g?y/./x"},
        {u"https://api.weather.gov/a/../b?c#d", u"https://api.weather.gov/b?c"},
    };
    for (const auto& [reference, expected] : cases) {
        EXPECT_EQ(resolve_reference(base, reference), expected);
    }
    EXPECT_EQ(resolve_reference(u"https://api.weather.gov", u"x"), u"https://api.weather.gov/x");
    EXPECT_EQ(resolve_reference(u"https://api.weather.gov?q", u"?r"), u"https://api.weather.gov?r");
    EXPECT_EQ(resolve_reference(u"not a url", u"/x"), std::nullopt);
}

}  // namespace
}  // namespace base
