#pragma once

#include <QString>

// The service terms shown on the privacy page: six chapters with numbered articles and a
// supplementary provision.
QString serviceTermsText();
