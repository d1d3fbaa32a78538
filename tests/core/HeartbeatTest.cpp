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
       "Monitor n\xE3o avisado: connect: Connection refused"},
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

// The machine's system, except that curl is whatever the test says.
class CurlSystem : public FixedClockSystem {
 public:
  CurlSystem() : FixedClockSystem({2026, 3, 7, 21, 5, 59}) {}
  std::string ResolveProgram(const std::string& file) override {
    return file == "curl" ? curl : std::string();
  }
  int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                 std::string_view input) override {
    runs.push_back({program, arguments, std::string(input)});
    return exitCode;
  }
  struct Run {
    std::string program;
    std::vector<std::string> arguments;
    std::string input;
  };
  std::string curl;
  int exitCode = 0;
  std::vector<Run> runs;
};

TEST(Heartbeat, HttpsGoesThroughCurlWithTheAddressOnItsInputNeverOnItsCommandLine) {
  CurlSystem system;
  const std::string url = "https://hc.example.net/ping/0c1d-\"secret\"";
  EXPECT_EQ(core::CallMonitor(url, system, system),
            "endereços https precisam do programa curl, que não está instalado");
  EXPECT_TRUE(system.runs.empty());

  system.curl = "/usr/bin/curl";
  EXPECT_EQ(core::CallMonitor(url, system, system), "");
  system.exitCode = 22;
  EXPECT_EQ(core::CallMonitor(url, system, system), "curl terminou com o código 22");
  ASSERT_EQ(system.runs.size(), 2u);
  EXPECT_EQ(system.runs[0].program, "/usr/bin/curl");
  EXPECT_EQ(system.runs[0].arguments, (std::vector<std::string>{"-fsS", "-m", "10", "--config", "-"}));
  EXPECT_EQ(system.runs[0].input, "url = \"https://hc.example.net/ping/0c1d-\\\"secret\\\"\"\n");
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

}  // namespace
}  // namespace testsupport
