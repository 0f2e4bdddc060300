#pragma once

// The scripts and styles an HTML picture carries, embedded at build time (explorer/embed_files.cmake):
// the uPlot chart library as published (explorer/vendor/uplot, MIT licence) and the page's own code.

#include <string_view>

namespace vpscan {

extern const std::string_view uplot_script;      // uPlot.iife.min.js
extern const std::string_view uplot_style;       // uPlot.min.css
extern const std::string_view html_page_script;  // explorer/html_page.js: the page's data to charts
extern const std::string_view html_page_style;   // explorer/html_page.css
extern const std::string_view uplot_licence;     // its LICENSE, kept in the page as a comment

}  // namespace vpscan
