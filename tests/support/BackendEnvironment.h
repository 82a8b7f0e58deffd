// SPDX-License-Identifier: MIT
// Test programs choose their device library at start, as the programs do: each Uses*Devices
// source, linked into a test program, installs its backend before the first test. A test that
// runs its program over another library installs that one for as long as an InstalledBackend
// lives, and the test program's own is back after it.
#pragma once

#include "Backend.h"

#include <gtest/gtest.h>

#include <memory>

class BackendEnvironment : public testing::Environment {
public:
    explicit BackendEnvironment(std::unique_ptr<Backend> backend) : backend_(std::move(backend))
    {
        TestProgramBackend() = backend_.get();
    }
    void SetUp() override { InstallBackend(*backend_); }

    // The backend the test program chose; null until it has chosen.
    static const Backend*& TestProgramBackend()
    {
        static const Backend* chosen = nullptr;
        return chosen;
    }

private:
    std::unique_ptr<Backend> backend_;
};

// Registers the environment; for a namespace-scope constant, so that it happens before main.
inline const testing::Environment* UseBackend(std::unique_ptr<Backend> backend)
{
    return testing::AddGlobalTestEnvironment(new BackendEnvironment(std::move(backend)));
}

class InstalledBackend {
public:
    explicit InstalledBackend(const Backend& backend) { InstallBackend(backend); }
    ~InstalledBackend()
    {
        if (const Backend* own = BackendEnvironment::TestProgramBackend())
            InstallBackend(*own);
        else
            InstallBackend(Backend());
    }
    InstalledBackend(const InstalledBackend&) = delete;
    InstalledBackend& operator=(const InstalledBackend&) = delete;
};
