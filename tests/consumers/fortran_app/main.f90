! Calls the Fortran-callable helpers in their Fortran form: arguments by
! reference, text lengths passed hidden by the compiler.
program fortran_app
  implicit none
  integer :: lenstr, filesize
  external :: lenstr, filesize
  character(len=10) :: word
  integer :: n, size
  word = 'abc def'
  n = lenstr(word)
  if (n /= 3) then
    print *, 'lenstr gave', n
    stop 1
  end if
  size = filesize('main.f90' // char(0))
  if (size <= 0) then
    print *, 'filesize gave', size
    stop 2
  end if
  size = filesize('no-such-file' // char(0))
  if (size /= -1) then
    print *, 'filesize of a missing file gave', size
    stop 3
  end if
  print '(a,i0,a,i0)', 'fortran_app: lenstr=', n, ' filesize>0, missing=', size
end program fortran_app
