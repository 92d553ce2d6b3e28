// A PDF file read as qpdf --check reads it, in-process: one page (two where
// the drawing stands on a page of its own), every
// content stream parsed, every number finite, every operator one of
// `operators`, the whole file written out again without a warning.
#pragma once

#include <set>
#include <string>

bool pdf_is_sound(const std::string& pdf, const std::set<std::string>& operators);
