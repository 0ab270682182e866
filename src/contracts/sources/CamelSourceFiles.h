// Which files of an integration directory the Camel launcher loads, skips or fails on, decided from
// each file's path and text alone, with the advisory and refusal sentences for the doubtful ones.
// Paths are relative to the directory and may use '/' or '\'. No file is ever opened here.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/sources/CamelFileRole.h"

namespace duvran::contracts {

struct CamelSourceFiles {
    // Local names of an XML root element that make the file a route file (compared exactly).
    static constexpr std::array<std::string_view, 12> RouteRoots = {
        "route", "routes", "routeTemplate",      "routeTemplates", "templatedRoute", "templatedRoutes",
        "rest",  "rests",  "routeConfiguration", "beans",          "blueprint",      "camel"};
    // Texts whose presence anywhere in a YAML file makes it a route file. "Pipe" is a bare word on
    // purpose: the launcher takes any text holding it for a Pipe resource.
    static constexpr std::array<std::string_view, 11> RouteMarkers = {"- from:",
                                                                      "- route:",
                                                                      "- routeTemplate:",
                                                                      "- route-template:",
                                                                      "- templatedRoute:",
                                                                      "templated-route:",
                                                                      "- routeConfiguration:",
                                                                      "- route-configuration:",
                                                                      "- rest:",
                                                                      "- beans:",
                                                                      "Pipe"};
    static constexpr std::array<std::string_view, 3> SourceExtensions = {"java", "xml", "yaml"};
    static constexpr std::array<std::string_view, 7> RouteEndings = {
        ".camel.yaml", ".camel.yml", ".camel.xml", ".java", ".xml", ".yaml", ".yml"};

    // Every '\' replaced by '/'.
    static std::string Normalise(std::string_view path);
    // The text after the last '/', or the whole path.
    static std::string_view FileName(std::string_view path);
    // After the first '.' (a.b.yaml gives b.yaml); none when the name has no '.'.
    static std::optional<std::string_view> FirstExtension(std::string_view name);
    // After the last '.' (a.b.yaml gives yaml); none when the name has no '.'.
    static std::optional<std::string_view> LastExtension(std::string_view name);

    // An empty text stands for an absent one throughout.
    static CamelFileRole RoleOf(std::string_view path, std::string_view text = {});
    static bool IsSkipped(std::string_view fileName);
    // The file name's own ending (in its own letter case) matching the first of RouteEndings.
    static std::optional<std::string> RouteEnding(std::string_view fileName);
    static bool IsYaml(std::string_view path);
    static bool HasYamlRouteName(std::string_view path);
    static bool FailsWhenNamed(std::string_view path);
    static std::optional<std::string> KameletName(std::string_view path);
    // The extra top-level .properties files the launcher reads, distinct, in ordinal order.
    static std::vector<std::string> PropertyFiles(const std::vector<std::string>& paths);
    static std::optional<std::string> Advisory(std::string_view path, std::string_view text);
    static std::string UnloadableRefusal(std::string_view path);
    static std::string MultipleDocumentsRefusal(std::string_view path, std::size_t documents);
    // The path under which the launcher would load the YAML file as a route file.
    static std::string YamlNameCamelLoads(std::string_view path);
    static bool IsOtherCaseSource(std::optional<std::string_view> extension);
    // Of the profile files, only those of the profile dev are read by the launcher's run.
    static bool IsReadInTheRunProfile(std::string_view fileName);
    // The file's top-level node is a mapping, and not one Camel's YAML loader takes: a Pipe, a
    // KameletBinding or an Integration of a "camel.apache.org/v1..." apiVersion.
    static bool IsTopLevelMappingButAPipe(std::string_view text);
    // The value of a top-level "key:" line, cut before " #", trimmed and unquoted.
    static std::optional<std::string_view> TopLevelValue(std::string_view line, std::string_view key);
    static bool HasRouteMarker(std::string_view text);
    static bool HasRouteRoot(std::string_view text);
};

}  // namespace duvran::contracts
