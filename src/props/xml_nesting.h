// A cheap pre-parse bound on how deep the elements of an XML text nest.
#pragma once

#include <string>

// Whether no element of text lies more than limit elements deep. Markup is told apart as the
// XML parser does it (comments, CDATA sections, declarations and other "<!" or "<?" markup,
// quoted attribute values), so the bound is never below the depth the parser would build.
bool PSXmlNestingWithin(const std::string& text, int limit);
