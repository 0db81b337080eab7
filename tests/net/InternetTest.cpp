// CInternet against a server of the test's own: files whole, failures that leave an earlier file as it was,
// stops, refusals and deletion while the worker runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "harness/Environment.h"
#include "net/Internet.h"
#include "net/platform/HttpServer.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/TempFolder.h"

using namespace KavirelDLL;
using KavirelTest::CScopedEnv;
namespace fs = std::filesystem;

namespace {

// Records what a downloader reports; waits for its end.
class CRecorder : public CDownloadListener {
public:
    // Successful transfers are compared against the fixture's finished list, so a clean download
    // must produce exactly this one report and no error text.
    void onDownloadFinish() override { add("finished"); }
    // The failure reason is read inside the callback, while the failed transfer is still current;
    // FailuresLeaveAnEarlierFileAsItWas expects it to be gone once the next transfer starts.
    void onError(CXString text) override {
        add(text.GetBuffer());
        if (source) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_reasons.push_back(source->getFailureReason().GetBuffer());
        }
    }
    // Returns a copy taken under the lock, so the test thread can read while the worker thread may
    // still be adding.
    std::vector<std::string> reports() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports;
    }
    // The downloader's failure reason as each error was heard, when source is set.
    std::vector<std::string> reasons() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reasons;
    }
    // fetch calls this before each GET, so the lists cover exactly one transfer.
    void clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reports.clear();
        m_reasons.clear();
    }
    // Left null unless a test wants reasons; then it must point at the downloader this recorder
    // listens to.
    CInternet* source = nullptr;

private:
    void add(std::string text) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reports.push_back(std::move(text));
    }
    // Guards both lists, because the callbacks run on the downloader's worker thread, not the test
    // thread.
    std::mutex m_mutex;
    std::vector<std::string> m_reports, m_reasons;
};

// Deterministic for a given seed, so the served file and the expected bytes match. Each byte is
// the low byte of one 32-bit draw; seed 7 with n 300000 gives the fixture's file.
std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 generator(seed);
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(generator());
    return out;
}

// No proxy of the machine's between the tests and their server.
struct CNoProxies {
    // Covers the lower- and upper-case spelling of each of the three proxy variables, for as long
    // as the object lives.
    CScopedEnv a{"http_proxy", nullptr}, b{"HTTP_PROXY", nullptr}, c{"https_proxy", nullptr},
        d{"HTTPS_PROXY", nullptr}, e{"all_proxy", nullptr}, f{"ALL_PROXY", nullptr};
};

// noProxies is declared first, so proxies are cleared before the server and the downloader are
// built.
class InternetThreaded : public ::testing::Test {
protected:
    // Every test starts with /f.bin serving the 300000 random bytes and the recorder already
    // listening.
    InternetThreaded() {
        server.put("/f.bin", file);
        internet.registerListener(&recorder);
    }
    // A full download into name below the folder; the reports it gave.
    std::vector<std::string> fetch(const std::string& path, const std::string& name) {
        recorder.clear();
        internet.GET(("http://" + server.host() + path).c_str(), (folder.path() / name).string().c_str());
        internet.waitForEnd();
        return recorder.reports();
    }
    // Any path under the folder that contains .kvpart counts, including numbered names such as
    // out.bin.kvpart3.
    std::vector<std::string> leftovers() {
        std::vector<std::string> parts;
        for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
            if (entry.path().string().find(".kvpart") != std::string::npos) parts.push_back(entry.path());
        return parts;
    }
    using Reports = std::vector<std::string>;

    CNoProxies noProxies;
    CTestHttpServer server;
    CTempFolder folder{"internet"};
    CInternet internet;
    CRecorder recorder;
    std::string file = randomBytes(300000, 7);
    const Reports finished{"finished"};
};

} // namespace

// Plain, redirected, chunked and length-less responses must all yield the same 300000 bytes.
TEST_F(InternetThreaded, FetchesBodiesWholeWithTheirProgress) {
    for (const char* path : {"/f.bin", "/redirect/f.bin", "/chunked/f.bin", "/nolength/f.bin"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(fetch(path, "out.bin"), finished);
        EXPECT_EQ(readNative(folder.path() / "out.bin"), file);
        EXPECT_TRUE(internet.isSuccess());
        EXPECT_EQ(internet.getDataBytes(), static_cast<int64_t>(file.size()));
        // Only the plain and redirected responses carry a length; for chunked and length-less ones
        // the total stays 0 while getDataBytes still reaches 300000.
        bool sized = std::string(path) == "/f.bin" || std::string(path) == "/redirect/f.bin";
        EXPECT_EQ(internet.getTotalSize(), sized ? static_cast<int64_t>(file.size()) : 0);
    }
    EXPECT_TRUE(leftovers().empty());
    // The counters start again with every transfer.
    server.put("/small", "abc");
    EXPECT_EQ(fetch("/small", "small"), finished);
    EXPECT_EQ(internet.getDataBytes(), 3);
    EXPECT_EQ(internet.getTotalSize(), 3);
}

// What killed downloads left (the target's temporary, and the numbered ones of earlier versions) neither
// stops the next download nor stays behind it; one another copy holds is not waited for.
TEST_F(InternetThreaded, WhatKilledDownloadsLeftNeitherBlocksNorPilesUp) {
    // The plain temporary is replaced by the download, while the 16 numbered ones are left as they
    // are; left must equal earlier exactly.
    folder.put("out.bin.kvpart", "stale");
    std::vector<std::string> earlier;
    for (int n = 0; n < 16; ++n) {
        earlier.push_back((folder.path() / ("out.bin.kvpart" + std::to_string(n))).string());
        folder.put("out.bin.kvpart" + std::to_string(n), "stale");
    }
    EXPECT_EQ(fetch("/f.bin", "out.bin"), finished);
    EXPECT_EQ(readNative(folder.path() / "out.bin"), file);
    std::vector<std::string> left = leftovers();
    // Directory iteration order is unspecified, so both lists are sorted before comparing.
    std::sort(left.begin(), left.end());
    std::sort(earlier.begin(), earlier.end());
    EXPECT_EQ(left, earlier);
    for (const std::string& name : earlier) fs::remove(name);

    // The target's own temporary is held open elsewhere; the download must still finish, with the
    // held file as its only leftover until release removes it.
    CPlatformTemporary held;
    ASSERT_EQ(held.take((folder.path() / "out.bin").string(), ".kvpart"), EPlatformError::none);
    server.put("/g.bin", "another");
    EXPECT_EQ(fetch("/g.bin", "out.bin"), finished);
    EXPECT_EQ(readNative(folder.path() / "out.bin"), "another");
    EXPECT_EQ(leftovers(), std::vector<std::string>{held.path()});
    held.release();
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(InternetThreaded, FailuresLeaveAnEarlierFileAsItWas) {
    // An open failure gives two texts, in this order; a read failure gives one.
    const Reports openFailed{CInternet::kOpenFailed, CInternet::kNoWorker};
    const Reports readFailed{CInternet::kReadFailed};
    struct Case {
        const char* path;
        Reports reports;
    };
    // A redirect without a Location, with a body or without, is no file either.
    for (const Case& c : {Case{"/404", openFailed}, Case{"/500", openFailed}, Case{"/ftp", openFailed},
                          Case{"/moved", openFailed}, Case{"/gone-elsewhere", openFailed},
                          Case{"/reset/f.bin", readFailed}}) {
        // Each case is fetched twice: over an existing file that must survive, and into a new name
        // that must not appear.
        SCOPED_TRACE(c.path);
        folder.put("earlier.bin", "earlier");
        EXPECT_EQ(fetch(c.path, "earlier.bin"), c.reports);
        EXPECT_FALSE(internet.isSuccess());
        EXPECT_EQ(readNative(folder.path() / "earlier.bin"), "earlier");
        EXPECT_EQ(fetch(c.path, "new.bin"), c.reports);
        EXPECT_FALSE(fs::exists(folder.path() / "new.bin"));
    }
    // 6 cases times 2 fetches gives 12, so each failing fetch made exactly one request and no
    // retry.
    EXPECT_EQ(server.requests(), 12);
    // A folder that is not there: both reports, in order.
    EXPECT_EQ(fetch("/f.bin", "missing/x.bin"), (Reports{CInternet::kCannotCreate, CInternet::kReadFailed}));
    EXPECT_TRUE(leftovers().empty());

    // The transport's reason is there while the failure is heard, and gone with the next transfer.
    recorder.source = &internet;
    // The 404 gives two error texts, so two reasons are captured; the first must carry the status.
    fetch("/404", "new.bin");
    ASSERT_EQ(recorder.reasons().size(), 2u);
    EXPECT_NE(recorder.reasons()[0].find("404"), std::string::npos) << recorder.reasons()[0];
    EXPECT_EQ(fetch("/f.bin", "ok.bin"), finished);
    // After a successful transfer, no failure reason is left.
    EXPECT_FALSE(internet.getFailureReason().IsString());
}

TEST_F(InternetThreaded, StopEndsAStalledOrSilentTransfer) {
    // For /stall/f.bin the test waits until the server has stalled, so the stop lands mid-body;
    // /silent is stopped without waiting.
    for (const char* path : {"/stall/f.bin", "/silent"}) {
        SCOPED_TRACE(path);
        folder.put("earlier.bin", "earlier");
        recorder.clear();
        internet.GET(("http://" + server.host() + path).c_str(), (folder.path() / "earlier.bin").string().c_str());
        if (std::string(path) == "/stall/f.bin") server.waitForStall();
        EXPECT_TRUE(internet.isDownloading());
        internet.stopDownload();
        internet.waitForEnd();
        // A stop gives exactly one report and leaves the earlier file untouched.
        EXPECT_EQ(recorder.reports(), Reports{CInternet::kStopped});
        EXPECT_EQ(readNative(folder.path() / "earlier.bin"), "earlier");
    }
    EXPECT_TRUE(leftovers().empty());
    // A stop does not outlive its transfer.
    EXPECT_EQ(fetch("/f.bin", "after.bin"), finished);
}

TEST_F(InternetThreaded, ASecondGetIsRefusedAndTheFirstCompletes) {
    // The first GET is kept stalled, so the second arrives while the worker is busy.
    internet.GET(("http://" + server.host() + "/stall/f.bin").c_str(), (folder.path() / "a.bin").string().c_str());
    server.waitForStall();
    internet.GET(("http://" + server.host() + "/f.bin").c_str(), (folder.path() / "b.bin").string().c_str());
    // The refusal is reported synchronously: no wait precedes this check.
    EXPECT_EQ(recorder.reports(), Reports{CInternet::kNoWorker});
    // The refused GET does not replace the current target name.
    EXPECT_EQ(std::string(internet.getFilename().GetBuffer()), (folder.path() / "a.bin").string());
    server.release();
    internet.waitForEnd();
    EXPECT_EQ(recorder.reports(), (Reports{CInternet::kNoWorker, "finished"}));
    EXPECT_EQ(readNative(folder.path() / "a.bin"), file);
    EXPECT_FALSE(fs::exists(folder.path() / "b.bin"));
    // One request: the refused GET never reached the server.
    EXPECT_EQ(server.requests(), 1);
}

TEST_F(InternetThreaded, TwoDownloadersAtOnceAndOneDeletedMidTransfer) {
    // other stays stalled on /stall/f.bin while internet completes g.bin, so two downloaders run
    // at the same time.
    auto other = std::make_unique<CInternet>();
    CRecorder otherRecorder;
    other->registerListener(&otherRecorder);
    server.put("/g.bin", "second file");
    other->GET(("http://" + server.host() + "/stall/f.bin").c_str(), (folder.path() / "x.bin").string().c_str());
    server.waitForStall();
    EXPECT_EQ(fetch("/g.bin", "g.bin"), finished);
    EXPECT_EQ(readNative(folder.path() / "g.bin"), "second file");
    // Deleting stops and waits for the worker, which reports the stop before it goes.
    other.reset();
    EXPECT_EQ(otherRecorder.reports(), Reports{CInternet::kStopped});
    EXPECT_FALSE(fs::exists(folder.path() / "x.bin"));
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(InternetThreaded, CertificatesNoAuthorityKnowsAreRefused) {
    CTempFolder site{"https"};
    site.put("f.bin", "secret");
    CPythonHttpsServer https(site.path());
    // Skipped, not failed, when the helper server cannot start.
    if (!https.ok()) GTEST_SKIP() << "python3 or openssl is missing";
    recorder.clear();
    internet.GET(("https://127.0.0.1:" + std::to_string(https.port()) + "/f.bin").c_str(),
                 (folder.path() / "s.bin").string().c_str());
    internet.waitForEnd();
    // Refusing the certificate is an open failure, with the same two texts as a 404.
    EXPECT_EQ(recorder.reports(), (Reports{CInternet::kOpenFailed, CInternet::kNoWorker}));
    EXPECT_FALSE(fs::exists(folder.path() / "s.bin"));
}

// A listener that, hearing the first text of a failure, starts the next GET on the same downloader (on the
// worker) and has another thread read what was recorded once the reports let it.
class CEagerListener : public CDownloadListener {
public:
    CEagerListener(CInternet& internet, CRecorder& recorder) : m_internet(internet), m_recorder(recorder) {}
    void onError(CXString) override {
        // Only the first error acts; the refusal's report and the failure's second text pass
        // through.
        if (m_asked) return;
        m_asked = true;
        // holdReports takes the downloader's reports lock, so the reader blocks until the worker
        // has finished reporting and sees everything at once.
        m_reader = std::thread([this] {
            std::unique_lock<std::mutex> reports = m_internet.holdReports();
            m_seen = m_recorder.reports();
        });
        // Gives the reader time to try the lock early; if the texts were not held together, it
        // would see fewer of them.
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // room for the reader to come in early
        // Called from within the worker's callback, this GET must be refused with kNoWorker; port
        // 1 is never contacted.
        m_internet.GET("http://127.0.0.1:1/x", "next.bin");
        m_returned = true;
    }
    // Joins the reader first, so m_seen is complete and not written concurrently.
    std::vector<std::string> seen() {
        if (m_reader.joinable()) m_reader.join();
        return m_seen;
    }
    // Set after GET returns, which shows the call from within the callback did not block.
    bool m_returned = false;

private:
    CInternet& m_internet;
    CRecorder& m_recorder;
    bool m_asked = false;
    std::thread m_reader;
    std::vector<std::string> m_seen;
};

TEST_F(InternetThreaded, AListenersGetIsRefusedAndAFailuresTwoTextsComeTogether) {
    CEagerListener eager(internet, recorder);
    internet.registerListener(&eager);
    // The recorder hears first; the eager listener's GET is refused within the same reports, then the second text.
    const Reports reports{CInternet::kOpenFailed, CInternet::kNoWorker, CInternet::kNoWorker};
    EXPECT_EQ(fetch("/404", "gone.bin"), reports);
    EXPECT_TRUE(eager.m_returned);
    // The reader saw all three texts, so the refusal and both failure texts were delivered under
    // one hold.
    EXPECT_EQ(eager.seen(), reports);
    internet.removeListener(&eager);
    EXPECT_EQ(fetch("/f.bin", "after.bin"), finished);
}

TEST_F(InternetThreaded, AServerThatSendsTooLittleEndsTheTransfer) {
    // The limit is tightened for this loop only and set back to 1, 30 after it, so later tests are
    // not cut off.
    CPlatformHttp::setLowSpeedLimit(1, 1);
    server.put("/two", "ab");
    for (const char* path : {"/silent", "/stall/two"}) {
        SCOPED_TRACE(path);
        folder.put("earlier.bin", "earlier");
        EXPECT_EQ(fetch(path, "earlier.bin"), Reports{CInternet::kReadFailed});
        EXPECT_EQ(readNative(folder.path() / "earlier.bin"), "earlier");
    }
    CPlatformHttp::setLowSpeedLimit(1, 30);
    // Frees the response still held for /stall/two.
    server.release();
    EXPECT_TRUE(leftovers().empty());
}

// Cases traced: 7 then 9 gives 9, so the last length wins; a bad value makes parse return false,
// yet a valid one before or after still sets 5; lowercase names and names without a colon are
// ignored, so parse returns true with length 0; twenty digits and negatives fail with length 0;
// 4294967296, above 32 bits, is kept whole.
TEST(HttpHeaderParser, ReadsTheLastContentLength) {
    struct Case {
        std::string text;
        bool good;
        int64_t length;
    };
    for (const Case& c : {Case{"HTTP/1.1 200 OK\r\nContent-Length: 1234\r\nX: y\r\n", true, 1234},
                          Case{"Content-Length:\t 7 \r\nContent-Length: 9", true, 9},
                          Case{"HTTP/1.1 200 OK\r\n\r\n", true, 0}, Case{"", true, 0},
                          Case{"Content-Length: 12x\r\n", false, 0}, Case{"Content-Length:\r\n", false, 0},
                          Case{"Content-Length: 99999999999999999999\n", false, 0},
                          Case{"Content-Length: -5\n", false, 0}, Case{"content-length: 5\n", true, 0},
                          Case{"Content-Length: x\nContent-Length: 5\n", false, 5},
                          Case{"Content-Length: 5\nContent-Length: x\n", false, 5},
                          Case{"Content-Length 5\n", true, 0}, Case{"Content-Length: 4294967296\n", true,
                                                                    4294967296LL}}) {
        SCOPED_TRACE(c.text);
        CHttpHeaderParser parser;
        EXPECT_EQ(parser.parse(c.text.data(), static_cast<int>(c.text.size())), c.good);
        EXPECT_EQ(parser.getContentLength(), c.length);
    }
    // The last line needs no newline; after it, readLine returns false.
    CStringReader reader("a\nb", 3);
    CXString line;
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_STREQ(line.GetBuffer(), "a");
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_STREQ(line.GetBuffer(), "b");
    EXPECT_FALSE(reader.readLine(line));
}
