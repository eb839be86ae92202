// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The station ID when Publish.Set names none: `host`, and for a station on a folder of its own "-",
// the folder's name and "-" with eight hex digits of the folder's whole path, so two stations
// never publish under one ID, not even on folders of one name ("x/bay2", "y/bay2") or of names
// alike but for characters topics cannot hold ("bay#2", "bay+2"). The same folder gives the same ID
// at every start. Characters topics cannot hold, and bytes that are no UTF-8, become "_".
std::string FolderStationId(std::string_view host, std::string_view name,
                            const std::filesystem::path& folder);

// `text` with every character a topic level cannot hold ("/", "+", "#", control characters, bytes
// that are no UTF-8, and what brokers refuse as UTF-8) turned to "_".
std::string TopicSafeText(std::string_view text);
