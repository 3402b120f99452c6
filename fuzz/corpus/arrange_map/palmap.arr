@QOR-ASCII:057
0 #PalArrangeMap{
4 0 0 0 7 1 0 -1 
}
