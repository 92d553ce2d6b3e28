# Writes font_widths.h: the advance of every character of the page's
# encoding (Windows-1252, which PDF calls WinAnsi) in Helvetica and
# Helvetica-Bold, in thousandths of the font size, read from the metrics
# of the URW fonts that are drawn in their place and share their widths.
#
#   cmake -DREGULAR=...afm -DBOLD=...afm -DOUT=font_widths.h -P font_widths.cmake

# The glyph of each code from 32 to 255; "-" where the encoding has none.
set(names
    space exclam quotedbl numbersign dollar percent ampersand quotesingle
    parenleft parenright asterisk plus comma hyphen period slash
    zero one two three four five six seven eight nine colon semicolon less equal greater question
    at A B C D E F G H I J K L M N O P Q R S T U V W X Y Z
    bracketleft backslash bracketright asciicircum underscore
    grave a b c d e f g h i j k l m n o p q r s t u v w x y z
    braceleft bar braceright asciitilde -
    Euro - quotesinglbase florin quotedblbase ellipsis dagger daggerdbl
    circumflex perthousand Scaron guilsinglleft OE - Zcaron -
    - quoteleft quoteright quotedblleft quotedblright bullet endash emdash
    tilde trademark scaron guilsinglright oe - zcaron Ydieresis
    space exclamdown cent sterling currency yen brokenbar section
    dieresis copyright ordfeminine guillemotleft logicalnot hyphen registered macron
    degree plusminus twosuperior threesuperior acute mu paragraph periodcentered
    cedilla onesuperior ordmasculine guillemotright onequarter onehalf threequarters questiondown
    Agrave Aacute Acircumflex Atilde Adieresis Aring AE Ccedilla
    Egrave Eacute Ecircumflex Edieresis Igrave Iacute Icircumflex Idieresis
    Eth Ntilde Ograve Oacute Ocircumflex Otilde Odieresis multiply
    Oslash Ugrave Uacute Ucircumflex Udieresis Yacute Thorn germandbls
    agrave aacute acircumflex atilde adieresis aring ae ccedilla
    egrave eacute ecircumflex edieresis igrave iacute icircumflex idieresis
    eth ntilde ograve oacute ocircumflex otilde odieresis divide
    oslash ugrave uacute ucircumflex udieresis yacute thorn ydieresis)
list(LENGTH names count)
if(NOT count EQUAL 224)
    message(FATAL_ERROR "font_widths.cmake: ${count} names, not 224")
endif()

function(widths_of afm result)
    if(NOT EXISTS "${afm}")
        message(FATAL_ERROR "font metrics not found: ${afm} (Debian package fonts-urw-base35)")
    endif()
    file(STRINGS "${afm}" lines REGEX "^C -?[0-9]+ ; WX [0-9]+ ; N [^ ]+ ;")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^C -?[0-9]+ ; WX ([0-9]+) ; N ([^ ]+) ;.*" "\\2;\\1" pair "${line}")
        list(GET pair 0 name)
        list(GET pair 1 width)
        set(width_${name} ${width})
    endforeach()
    # An unencoded code is never written (the page writes '?' instead).
    set(text "")
    foreach(code RANGE 0 255)
        set(width ${width_question})
        if(code GREATER_EQUAL 32)
            math(EXPR at "${code} - 32")
            list(GET names ${at} name)
            if(NOT name STREQUAL "-")
                if(NOT DEFINED width_${name})
                    message(FATAL_ERROR "${afm}: no glyph ${name}")
                endif()
                set(width ${width_${name}})
            endif()
        endif()
        string(APPEND text "${width},")
        math(EXPR column "${code} % 16")
        if(column EQUAL 15)
            string(APPEND text "\n    ")
        endif()
    endforeach()
    set(${result} "${text}" PARENT_SCOPE)
endfunction()

widths_of("${REGULAR}" regular)
widths_of("${BOLD}" bold)
file(WRITE "${OUT}.new" "// Made by font_widths.cmake from the fonts' metrics: do not edit.
#pragma once

#include <array>
#include <cstdint>

namespace tbeam::font_widths {

// Advances in thousandths of the size, by Windows-1252 code.
inline constexpr std::array<std::uint16_t, 256> helvetica{
    ${regular}};
inline constexpr std::array<std::uint16_t, 256> helvetica_bold{
    ${bold}};

}  // namespace tbeam::fonts
")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.new" "${OUT}")
file(REMOVE "${OUT}.new")
