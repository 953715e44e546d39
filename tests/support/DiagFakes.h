#pragma once
// Stand-ins for what the diagnostics ask of the world: a clock, environment and file system that
// exist only in the test, and a simulated GPU whose query results arrive when the test says so.
// The simulated GPU counts every read that would have had to wait for it.
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "diag/Background.h"
#include "diag/GpuQueries.h"
#include "diag/InstanceDiagnostics.h"
#include "diag/Services.h"
#include "diag/StreamLines.h"

namespace zdtest {

class FakeServices : public diag::Services {
public:
    double now = 100.0;
    std::string dateTime = "2026-05-04 21:07:09";
    std::set<std::string> environment;
    std::vector<std::string> candidates;
    std::set<std::string> existing;  // paths that exist
    std::set<std::string> unwritable;  // files whose appends fail
    std::set<std::string> unmovable;   // files that cannot be renamed
    std::map<std::string, std::string> files;
    std::string standardError, standardOutput, debugger;
    std::set<diag::Stream> stuck;  // streams that take nothing (a full pipe nobody reads)
    std::vector<double> streamWaits;  // the bound each stream write was given
    std::vector<std::string> hostLog;
    int candidateBuilds = 0;
    int environmentReads = 0;
    int statusQueries = 0;

    double monotonicSeconds() override { return now; }
    std::string localDateTime() override { return dateTime; }
    bool envIsSet(const char* name) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++environmentReads;
        return environment.count(name) > 0;
    }
    std::vector<std::string> folderCandidates() override
    {
        ++candidateBuilds;
        return candidates;
    }
    bool pathExists(const std::string& path) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++statusQueries;
        return existing.count(path) > 0;
    }
    bool appendToFile(const std::string& path, const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (unwritable.count(path))
            return false;
        files[path] += text;
        return true;
    }
    uint64_t fileSize(const std::string& path) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = files.find(path);
        return it == files.end() ? 0 : it->second.size();
    }
    bool replaceFile(const std::string& from, const std::string& to) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = files.find(from);
        if (it == files.end() || unmovable.count(from))
            return false;
        files[to] = std::move(it->second);
        files.erase(from);
        return true;
    }
    bool writeStream(diag::Stream stream, const std::string& text, double boundSeconds) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        streamWaits.push_back(boundSeconds);
        if (stuck.count(stream))
            return false;
        (stream == diag::Stream::Error ? standardError : stream == diag::Stream::Output ? standardOutput : debugger) += text;
        return true;
    }
    void logToHost(const std::string& message) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hostLog.push_back(message);
    }

    // Lines of a file written so far.
    std::vector<std::string> lines(const std::string& path) const
    {
        std::vector<std::string> out;
        const auto it = files.find(path);
        if (it == files.end())
            return out;
        for (size_t start = 0, end; (end = it->second.find('\n', start)) != std::string::npos; start = end + 1)
            out.push_back(it->second.substr(start, end - start + 1));
        return out;
    }

private:
    std::mutex mutex_;
};

// A GPU that runs behind the CPU: every query issued stays unready until complete() is called.
// Timestamps read gpuNanos when issued; a time-elapsed query measures gpuNanos between its begin
// and end.
class FakeGpu : public diag::GpuQueries {
public:
    uint64_t gpuNanos = 1000000000;
    bool hostElapsedRunning = false;
    int waits = 0;    // results read before they were ready
    int misuses = 0;  // what GL would answer with an error
    std::vector<GLuint> elapsedBegun;  // every name begun, in order

    GLuint make() override
    {
        live_.insert(++lastName_);
        return lastName_;
    }
    void destroy(GLuint& name) override
    {
        if (name && !live_.erase(name))
            ++misuses;
        name = 0;
    }
    void stamp(GLuint name) override { issue(name, gpuNanos); }
    void beginElapsed(GLuint name) override
    {
        if (elapsedRunning() || !live_.count(name))
            ++misuses;
        active_ = name;
        activeStart_ = gpuNanos;
        elapsedBegun.push_back(name);
    }
    void endElapsed() override
    {
        if (!active_)
            ++misuses;
        issue(active_, gpuNanos - activeStart_);
        active_ = 0;
    }
    bool elapsedRunning() override { return hostElapsedRunning || active_ != 0; }
    bool ready(GLuint name) override
    {
        const auto it = queries_.find(name);
        if (it == queries_.end()) {
            ++misuses;  // never issued
            return false;
        }
        return it->second.ready;
    }
    uint64_t result(GLuint name) override
    {
        const auto it = queries_.find(name);
        if (it == queries_.end() || !it->second.ready) {
            ++waits;
            return it == queries_.end() ? 0 : it->second.value;
        }
        return it->second.value;
    }

    // The GPU catches up with everything issued so far.
    void complete()
    {
        for (auto& entry : queries_)
            entry.second.ready = true;
    }
    size_t liveQueries() const { return live_.size(); }
    bool running() const { return active_ != 0; }

private:
    struct Query {
        uint64_t value = 0;
        bool ready = false;
    };
    void issue(GLuint name, uint64_t value)
    {
        if (!live_.count(name))
            ++misuses;
        queries_[name] = Query{value, false};
    }

    GLuint lastName_ = 0;
    std::set<GLuint> live_;
    std::map<GLuint, Query> queries_;
    GLuint active_ = 0;
    uint64_t activeStart_ = 0;
};

// Runs every job at once on the thread that hands it over, so a test sees its effects in order.
// While `full`, it refuses every job, as a queue that has run over does.
class ImmediateBackground : public diag::Background {
public:
    bool full = false;

    bool post(Job job) override
    {
        if (full)
            return false;
        job();
        return true;
    }
};

// Services, GPU and process-wide state of one test, and the wiring of instances to them.
struct FakeDiagnosticsWorld {
    FakeServices services;
    FakeGpu gpu;
    ImmediateBackground background;
    diag::PerfShared perf{services, background};
    diag::StreamLines streams{services, background, perf.hostMessages()};
    diag::PassTotals passTotals{streams};

    diag::Wiring wiring(bool passTiming = true, const std::string& name = "Rudo ZedoDovo")
    {
        diag::Wiring w;
        w.services = &services;
        w.queries = &gpu;
        w.perf = &perf;
        w.passTotals = &passTotals;
        w.passTiming = passTiming;
        w.pluginName = name;
        return w;
    }
};

}  // namespace zdtest
