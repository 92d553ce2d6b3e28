// The typical case, as an engineer types it and as the screen then shows it.
#pragma once

#include <string>

namespace tbeam::testing {

// Beam T1, 300 kg*m, 900 kg, then h, h', b, B, d, Af', Af.
#define TBEAM_TYPICAL_KEYS "T1", "300", "900", "18", "2", "10", "40", "4", "1", "3"

// The text starts right after the opening parenthesis so that its first line is screen row 1. It
// has 25 lines, each padded to 80 columns, and the padding counts because whole rows are compared.
// On a 24-row terminal only the first 24 are used. Reverse video and the cursor position are not
// recorded here.
inline constexpr const char* typical_screen =
    R"(9.  TRAVE: T1                                         VERIFICA A FLESSIONE      
                                                       RETTA: TRAVE A 'T'       
                                                                                
                                                           10. n = 15           
0.  MOMENTO FLETTENTE = 300                                                     
                                                                                
1.  ALTEZZA UTILE          (h)   = 18                 X =  5.2                  
                                                                                
2.  COPRIFERRO SUP.        (h')  = 2                  SIGMA cls =  16.7         
                                                                                
3.  LARGH. ANIMA           (b)   = 10                 Tau cls   =  5.1          
                                                                                
4.  LARGHEZZA ALA          (B)   = 40                                           
                                                                                
5.  SPESSORE SUOLA         (d)   = 4                                            
                                                                                
6.  ACCIAIO COMPR.         (Af') = 1                  SIGMA Af' =  -155         
                                                                                
7.  ACCIAIO TESO           (Af)  = 3                  SIGMA Af  =  612          
                                                                                
8.  TAGLIO                       = 900                                          
                                                                                
 NUMERO DELLA GRANDEZZA DA MODIFICARE                                           
(11=STAMPA)/(12=NUOVO CASO)/(13=USCITA)                                         
                                                                                
)";

// Its report with the print title "Solaio 2", then any later report.
using namespace std::string_literals;
// The literal is split before C because C is a hex digit and would be swallowed by the \x1b
// escape. The s suffix covers all the joined pieces and keeps the bytes after the embedded NUL, 13
// in total.
inline const std::string report_setup = "\x1b@" "\x1b" "C\x00\x0b"s "\x1bX\x08\x48" "\x1bN\x0c";
// Compared with the screen, this shows only b and h of the section's dimensions (10 X 18), and
// gives Tau cls as 5 where the screen has 5.1. The spaces before each line end belong to the text.
inline const std::string report_body =
    "\x0f\r\n"
    "TRAVE: T1   10 X 18    Mf= 300   T= 900   Af'= 1   Af= 3 \r\n"
    "TENSIONI:     CLS= 16.7     ACC.= 612     Tau cls = 5 \r\n"
    "\x12\r\n";
// Built at start-up from the two strings above, which must stay defined before it to be
// initialised first. The title line goes between setup and body.
inline const std::string first_report = report_setup + "\x1bW1" "Solaio 2\x1bW0\r\n" + report_body;
// Repeats the setup bytes but has no title line.
inline const std::string later_report = report_setup + report_body;

}  // namespace tbeam::testing
