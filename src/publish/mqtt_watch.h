// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <filesystem>
#include <ostream>
#include <string>

// kvx-ctl watch: listens to the broker at `url` for every station's states and status (only
// `station`'s when given) and prints the table whenever it changed, at most once a second, until
// `stop`. Credentials and the CA come from Publish.Set in `folder`. Returns the exit status: 2
// when the URL or the settings cannot be used.
int WatchBroker(const std::string& url, const std::string& station,
                const std::filesystem::path& folder, std::ostream& out, std::ostream& err,
                const std::atomic<bool>& stop);
