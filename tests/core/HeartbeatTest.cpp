#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/Heartbeat.h"
#include "tests/core/JobFixture.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/LoopbackMonitor.h"

namespace testsupport {
namespace {
namespace fs = std::filesystem;

using HeartbeatJobTest = JobTest;

TEST_F(HeartbeatJobTest, EverySuccessfulJobCallsTheMonitorOnceAndAFailedOneNever) {
  LoopbackMonitor monitor("HTTP/1.1 200 OK");
  settings.monitorUrl = monitor.Url("/ping/0c1d-secret?job=backup");
  ASSERT_EQ(Run().monitor, core::StepResult::Done) << transcript.Text();
  ASSERT_EQ(Run().monitor, core::StepResult::Done) << transcript.Text();
  const std::vector<std::string> requests = monitor.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[0].starts_with("GET /ping/0c1d-secret?job=backup HTTP/1.1\r\n")) << requests[0];
  EXPECT_NE(requests[0].find("\r\nHost: 127.0.0.1:"), std::string::npos) << requests[0];
  EXPECT_EQ(Log().find("Monitor"), std::string::npos) << "a heartbeat that counted adds nothing to the log";

  server.backupFailure = {"Unable to complete network request to host \"dbhost\"."};
  ASSERT_EQ(Run().monitor, core::StepResult::NotAsked);
  server.backupFailure.reset();
  settings.copyFolder = (folder.Path() / "no-such-folder").string() + "/";
  const core::JobReport notCopied = Run();
  ASSERT_TRUE(notCopied.BackupMade()) << "a copy error does not fail the job";
  EXPECT_EQ(notCopied.monitor, core::StepResult::NotAsked);
  EXPECT_EQ(monitor.Requests().size(), 2u) << "neither a failed job nor one without its copy is a success";
}

// MonitorDetalhado: the start, then the end's signal with the block so far (everything but its closing
// lines) as a body in UTF-8; the failure's signal is the window's "fail" or what the caller reads from the
// report.
TEST_F(HeartbeatJobTest, SignalsTheStartThenTheSuccessOrTheFailureWithTheBlockAsBody) {
  LoopbackMonitor monitor("HTTP/1.1 200 OK");
  settings.monitorUrl = monitor.Url("/ping/0c1d?rid=1");
  settings.monitorSignals = true;
  struct Case {
    bool fails;
    core::FailureSignal signal;
    const char* endRequest;
    const char* bodyEnd;  // UTF-8
  };
  const Case cases[] = {
      {false,
       {},
       "POST /ping/0c1d?rid=1 HTTP/1.1\r\n",
       "Backup conclu\xC3\xAD"
       "do.\r\n\r\n"},
      {true, {}, "POST /ping/0c1d/fail?rid=1 HTTP/1.1\r\n", "  Error reading data from the connection.\r\n"},
      {true,
       [](const core::JobReport& report) {
         return report.stop == core::StopReason::BackupFailed ? "7" : "unexpected";
       },
       "POST /ping/0c1d/7?rid=1 HTTP/1.1\r\n", "  Error reading data from the connection.\r\n"},
  };
  std::size_t before = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endRequest);
    if (c.fails) server.backupFailure = {"Error reading data from the connection.", 0};
    core::BackupJob job(settings, core::JobPorts{server, server}, core::JobSystem::Of(clock), transcript,
                        observer, c.signal);
    EXPECT_EQ(job.Run(false).monitor, core::StepResult::Done);
    const std::vector<std::string> requests = monitor.Requests();
    ASSERT_EQ(requests.size(), before + 2);
    EXPECT_TRUE(requests[before].starts_with("GET /ping/0c1d/start?rid=1 HTTP/1.1\r\n")) << requests[before];
    const std::string& end = requests[before + 1];
    EXPECT_TRUE(end.starts_with(c.endRequest)) << end;
    EXPECT_NE(end.find("\r\n\r\nBackup iniciado em 07/03/2026 21:05:59\r\n\r\nRealizando o backup para "),
              std::string::npos)
        << end;
    EXPECT_TRUE(end.ends_with(c.bodyEnd)) << end;
    before = requests.size();
  }
}

TEST_F(HeartbeatJobTest, AMonitorThatCannotBeToldIsOneLineOfTheBlockAndTheJobSucceeds) {
  LoopbackMonitor failing("HTTP/1.1 503 Service Unavailable");
  const int closedPort = FreeLoopbackPort();
  struct Case {
    std::string url;
    std::string line;  // the block's line (code page 1252)
  };
  const Case cases[] = {
      {failing.Url("/ping/0c1d-secret"), "Monitor n\xE3o avisado: o monitor respondeu HTTP 503"},
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/ping/0c1d-secret",
       "Monitor n\xE3o avisado: Couldn't connect to server: Connection refused"},
      {"ftp://127.0.0.1/ping/0c1d-secret",
       "Monitor n\xE3o avisado: o endere\xE7o n\xE3o \xE9 um endere\xE7o http:// ou https:// v\xE1lido"},
  };
  for (const Case& c : cases) {
    settings.monitorUrl = c.url;
    const core::JobReport report = Run();
    EXPECT_TRUE(report.BackupMade()) << c.url;
    EXPECT_EQ(report.monitor, core::StepResult::Failed) << c.url;
    const auto& lines = transcript.Lines();
    const auto line = std::find(lines.begin(), lines.end(), c.line);
    ASSERT_NE(line, lines.end()) << transcript.Text();
    EXPECT_TRUE(line[1].empty());
    EXPECT_TRUE(line[2].starts_with("Backup encerrado em ")) << "the line comes before the end of the block";
    EXPECT_EQ(transcript.Text().find("0c1d-secret"), std::string::npos) << "the address may hold a secret";
  }
  EXPECT_EQ(failing.Requests().size(), 1u);
  const std::string log = Log();
  EXPECT_NE(log.find("Monitor n\xE3o avisado: o monitor respondeu HTTP 503\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("0c1d-secret"), std::string::npos);
}

// A web client that gives every call the test's reply and keeps what it was asked.
class CannedHttp : public platform::HttpClient {
 public:
  explicit CannedHttp(platform::HttpReply reply) : reply_(std::move(reply)) {}
  platform::HttpReply Get(const std::string& url, std::chrono::milliseconds deadline) override {
    calls.push_back(url + " within " + std::to_string(deadline.count()) + " ms");
    return reply_;
  }
  platform::HttpReply Post(const std::string&, std::string_view, std::chrono::milliseconds) override {
    ADD_FAILURE() << "a heartbeat is a GET";
    return reply_;
  }
  std::vector<std::string> calls;

 private:
  platform::HttpReply reply_;
};

TEST(Heartbeat, OnlyA2xxReplyCountsAndTheReasonComesWithoutTheAddress) {
  const std::string url = "https://hc.example.net/ping/0c1d-secret";
  struct Case {
    platform::HttpReply reply;
    const char* problem;
  };
  const Case cases[] = {
      {{200, ""}, ""},
      {{204, ""}, ""},
      {{299, ""}, ""},
      {{301, ""}, "o monitor respondeu HTTP 301"},
      {{302, ""}, "o monitor respondeu HTTP 302"},
      {{404, ""}, "o monitor respondeu HTTP 404"},
      {{0, "Timeout was reached"}, "Timeout was reached"},
  };
  for (const Case& c : cases) {
    CannedHttp http(c.reply);
    EXPECT_EQ(core::CallMonitor(url, http, std::chrono::milliseconds(1500)), c.problem) << c.reply.status;
    EXPECT_EQ(http.calls, (std::vector<std::string>{url + " within 1500 ms"}));
  }
  CannedHttp http({200, ""});
  EXPECT_EQ(core::CallMonitor(url, http), "");
  EXPECT_EQ(core::CallMonitor("ftp://hc.example.net/ping/0c1d-secret", http),
            "o endereço não é um endereço http:// ou https:// válido");
  EXPECT_EQ(http.calls, (std::vector<std::string>{url + " within 15000 ms"}))
      << "one deadline for the whole call; an address that is none is never called";
}

TEST(Heartbeat, AddressesAreReadIntoHostPortAndTarget) {
  struct Case {
    const char* url;
    bool valid;
    bool secure = false;
    const char* host = "";
    int port = 0;
    const char* authority = "";
    const char* target = "";
  };
  const Case cases[] = {
      {"http://mon.example.net/ping/abc", true, false, "mon.example.net", 80, "mon.example.net", "/ping/abc"},
      {"https://mon.example.net", true, true, "mon.example.net", 443, "mon.example.net", "/"},
      {"http://10.0.0.5:8080?k=v#part", true, false, "10.0.0.5", 8080, "10.0.0.5:8080", "/?k=v"},
      {"http://[::1]:9/p", true, false, "::1", 9, "[::1]:9", "/p"},
      {"http://[::1]/p", true, false, "::1", 80, "[::1]", "/p"},
      {"http://user:password@mon.example.net/", false},
      {"http://mon.example.net:0/", false},
      {"http://mon.example.net:65536/", false},
      {"http://mon.example.net:80x/", false},
      {"http:///path", false},
      {"http://[::1/p", false},
      {"http://mon.example.net/a b", false},
      {"http://mon.example.net/a\r\nX-Injected: 1", false},
      {"HTTP://mon.example.net/", false},
      {"mon.example.net/ping", false},
      {"", false},
  };
  for (const Case& c : cases) {
    const std::optional<core::MonitorAddress> address = core::ParseMonitorAddress(c.url);
    ASSERT_EQ(address.has_value(), c.valid) << c.url;
    if (!c.valid) continue;
    EXPECT_EQ(address->secure, c.secure) << c.url;
    EXPECT_EQ(address->host, c.host) << c.url;
    EXPECT_EQ(address->port, c.port) << c.url;
    EXPECT_EQ(address->authority, c.authority) << c.url;
    EXPECT_EQ(address->target, c.target) << c.url;
  }
}

TEST(MonitorSignals, GoAfterThePathAndTheBodyKeepsTheBlocksEndInUtf8) {
  const std::pair<const char*, const char*> urls[] = {
      {"https://hc-ping.com/5f0c", "https://hc-ping.com/5f0c/start"},
      {"https://hc-ping.com/5f0c/", "https://hc-ping.com/5f0c/start"},
      {"http://10.0.0.5:8080?rid=7#part", "http://10.0.0.5:8080/start?rid=7#part"},
      {"https://hc.example.net/ping/key/backup?create=1",
       "https://hc.example.net/ping/key/backup/start?create=1"},
  };
  for (const auto& [url, start] : urls) {
    EXPECT_EQ(core::MonitorSignalUrl(url, "start"), start);
    EXPECT_EQ(core::MonitorSignalUrl(url, ""), url);
  }
  EXPECT_EQ(core::MonitorSignalUrl("https://hc-ping.com/5f0c", "7"), "https://hc-ping.com/5f0c/7");

  EXPECT_EQ(core::MonitorBody("Backup conclu\xED"
                              "do.\r\n"),
            "Backup conclu\xC3\xAD"
            "do.\r\n");
  // A long block: its last lines whole, within the limit, the first one that would not fit left out.
  std::string block;
  for (int line = 0; line < 2000; ++line)
    block += "linha n\xBA " + std::to_string(line) + "\r\n";
  const std::string body = core::MonitorBody(block);
  EXPECT_LE(body.size(), 10000u);
  EXPECT_GT(body.size(), 9980u);
  EXPECT_TRUE(body.starts_with("linha n\xC2\xBA ")) << body.substr(0, 20);
  EXPECT_TRUE(body.ends_with("linha n\xC2\xBA 1999\r\n"));
  // One line longer than the limit is cut where a character begins.
  std::string accents;
  for (int i = 0; i < 4999; ++i)
    accents += "\xC3\xA9";
  EXPECT_EQ(core::MonitorBody(std::string(10000, '\xE9') + "x"), accents + "x");
}

}  // namespace
}  // namespace testsupport
