window.qrcProbe = true;
