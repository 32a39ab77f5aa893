#include "transport/winhttp_client.h"

// clang-format off
#include <windows.h>
#include <winhttp.h>
// clang-format on

#include <thread>

#include <gtest/gtest.h>

#include "base/unicode.h"
#include "weather/canonical_json.h"

namespace transport {
namespace {

weather::Deadline in_a_minute() {
    return std::chrono::steady_clock::now() + std::chrono::minutes(1);
}

std::string describe(const std::optional<base::CrackedUrl>& cracked) {
    if (!cracked) {
        return "refused";
    }
    // Only the object name (path + extra information) reaches the server, so where the path
    // ends does not matter: Wine's cracker leaves a fragment in the path, Windows' does not.
    return "scheme " + std::to_string(static_cast<int>(cracked->scheme)) + ", host '" +
           base::utf16_to_utf8(cracked->host) + "', port " + std::to_string(cracked->port) +
           ", object '" + base::utf16_to_utf8(cracked->path + cracked->extra) + "'";
}

// The transport decides on scheme, host, port and object name as the client cracks them; the
// portable cracker (the scripted client's, and other platforms') must read them the same way.
// Malformed authorities where the two differ ("https://host?q", "https:///p", "host:12a") are
// left out: no URL the program builds or accepts from a points document has that form.
TEST(WinHttpClient, CracksUrlsLikeThePortableCracker) {
    const std::u16string urls[] = {
        u"https://api.weather.gov/points/40.7600,-111.8900",
        u"https://aviationweather.gov/api/data/pirep?bbox=31,-125,49.5,-102&age=3&format=json",
        u"https://api.weather.gov/alerts/active?area=UT,AZ,NV,CA,CO,NM,OR,WA,ID,MT,WY",
        u"https://api.weather.gov:8443/a?b#c",
        u"https://api.weather.gov/a#frag",
        u"https://api.weather.gov/a?",
        u"https://api.weather.gov",
        u"https://api.weather.gov/",
        u"https://api.weather.gov:443/x",
        u"https://api.weather.gov:65535/x",
        u"https://api.weather.gov:0/x",
        u"http://api.weather.gov/a",
        u"http://api.weather.gov:8080/a",
        u"HTTPS://API.Weather.gov/a",
        u"HtTpS://api.weather.gov/a",
        u"https://api.weather.gov./a",
        u"https://user:secret@api.weather.gov/a",
        u"https://user@api.weather.gov:8443/a",
        u"https://api.weather.gov@example.com/x",
        u"https://example.com/api.weather.gov",
        u"https://api.weather.gov/caf\u00e9?q=\u00f1",
        u"https://api.weather.gov/a b",
        u"https://api.weather.gov/stations/KSLC/observations/latest",
        u"",
        u"api.weather.gov/points",
        u"ftp://api.weather.gov/x",
        u"https://api.weather.gov:99999/",
        u"https://api.weather.gov:65536/",
        u"mailto:someone@example.com",
    };
    const WinHttpClient client;
    for (const auto& url : urls) {
        EXPECT_EQ(describe(client.crack_url(url)), describe(base::crack_url_portably(url)))
            << base::utf16_to_utf8(url);
    }
}

// Both conversions must refuse exactly the same byte sequences, or a URL would be refused on
// one platform and fetched on another.
// The system's strict conversion, which the program's own one must agree with.
std::optional<std::u16string> system_utf16(const std::string& utf8) {
    const int length = static_cast<int>(utf8.size());
    const int needed =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
    if (utf8.empty() || needed <= 0) {
        return utf8.empty() ? std::optional<std::u16string>(u"") : std::nullopt;
    }
    std::u16string converted(static_cast<std::size_t>(needed), u'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length,
                        reinterpret_cast<wchar_t*>(converted.data()), needed);
    return converted;
}

TEST(WinHttpClient, ConvertsUtf8LikeThePortableConversion) {
    // clang-format off
    const std::string inputs[] = {
        "",
        "https://api.weather.gov/points/40.76,-111.89",
        "Ca\xC3\xB1" "ada",
        "\xE2\x82\xAC",
        "\xF0\x9F\x8C\xA7",
        "\xEF\xBB\xBF" "bom",
        std::string("a\0b", 3),
        "\xC3\x28",
        "\xC0\x80",
        "\xC1\xBF",
        "\xE0\x80\xAF",
        "\xED\xA0\x80",
        "\xED\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80",
        "\xE2\x82",
        "\x80",
        "\xBF",
        "\xFE",
        "\xFF",
        "abc\xF0\x9F\x8C",
    };
    // clang-format on
    for (const auto& input : inputs) {
        EXPECT_EQ(system_utf16(input), base::utf8_to_utf16(input))
            << "bytes: " << ::testing::PrintToString(input);
    }
}

TEST(WithWindowsError, AppendsTheCodeInUnsignedDecimal) {
    struct Case {
        std::uint32_t code;
        std::string text;
    };
    const Case cases[] = {
        {0, "Weather download failed (Windows error 0)"},
        {12002, "Weather download failed (Windows error 12002)"},
        {0x80072EE2u, "Weather download failed (Windows error 2147954402)"},
        {0xFFFFFFFFu, "Weather download failed (Windows error 4294967295)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(with_windows_error("Weather download failed", c.code), c.text);
    }
}

TEST(WithWindowsError, ReadsTheLastErrorOfTheCallingThread) {
    std::thread other([] { SetLastError(5); });
    other.join();
    SetLastError(12029);
    EXPECT_EQ(with_windows_error("Cannot start HTTPS request"),
              "Cannot start HTTPS request (Windows error 12029)");
}

// Each failing step keeps its own error code, whatever happens to the thread's last error
// before the failure text is built.
TEST(WinHttpExchange, AFailingStepKeepsItsErrorCodeForTheText) {
    const WinHttpClient client;
    {
        auto exchange = client.start_exchange(in_a_minute());
        ASSERT_FALSE(exchange->connect(u"api.weather.gov", 443)) << "no session was opened";
        SetLastError(0);
        EXPECT_EQ(exchange->failure_text("Cannot connect to weather service"),
                  "Cannot connect to weather service (Windows error 6)");
    }
    {
        auto exchange = client.start_exchange(in_a_minute());
        ASSERT_TRUE(exchange->open_session());
        ASSERT_FALSE(exchange->open_request(u"/alerts/active")) << "no connection was made";
        SetLastError(0);
        EXPECT_EQ(exchange->failure_text("Cannot create weather request"),
                  "Cannot create weather request (Windows error 6)");
    }
}

TEST(WinHttpExchange, OpensAndClosesWithoutSending) {
    const WinHttpClient client;
    for (int i = 0; i < 3; ++i) {
        auto exchange = client.start_exchange(in_a_minute());
        ASSERT_TRUE(exchange->open_session());
        ASSERT_TRUE(exchange->connect(u"api.weather.gov", 443));
        ASSERT_TRUE(exchange->open_request(u"/alerts/active?area=UT"));
    }
}

TEST(PlatformHttpClient, IsTheWinHttpClient) {
    EXPECT_NE(dynamic_cast<const WinHttpClient*>(&weather::platform_http_client()), nullptr);
}

// Request threads are detached and never joined, so one may still use the client while the
// process runs its exit-time destructors: like the weather service, the client is made once and
// never destroyed. An object of static storage duration lives inside the program's image and is
// destroyed at exit.
TEST(PlatformHttpClient, IsNeverDestroyed) {
    HMODULE image = nullptr;
    EXPECT_FALSE(GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&weather::platform_http_client()), &image))
        << "the client is a static object, destroyed at exit";
}

}  // namespace
}  // namespace transport
