// The typical case, as an engineer types it and as the screen then shows it.
#pragma once

namespace tbeam::testing {

// Beam T1, 300 kg*m, 900 kg, then h, h', b, B, d, Af', Af.
#define TBEAM_TYPICAL_KEYS "T1", "300", "900", "18", "2", "10", "40", "4", "1", "3"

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

}  // namespace tbeam::testing
